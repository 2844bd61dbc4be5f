#pragma once

// Qt's painting warnings in the GUI tests: gui_test_main.cpp fails the running test on each
// one (a message of Qt that begins "QPainter", "QPaintDevice", "QPaintEngine", ...), unless the
// test expects it.

#include <string>

/// While it lives, the painting warnings of Qt that begin with the text are expected (the test
/// provokes them on purpose, as a printer that cannot start does) and fail nothing; any other
/// painting warning still fails the running test. At its end, it fails the test when no such
/// warning came.
class ExpectedPaintingWarning {
  public:
    explicit ExpectedPaintingWarning(std::string beginning);
    ~ExpectedPaintingWarning();
    ExpectedPaintingWarning(const ExpectedPaintingWarning&) = delete;
    ExpectedPaintingWarning& operator=(const ExpectedPaintingWarning&) = delete;
};
