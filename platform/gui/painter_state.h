#pragma once

class QPainter;

/// The painter's state (pen, brush, font, transform, clip, render hints) saved when the guard
/// is made and put back when it goes: every save is undone once, on the painter it was made on.
/// The painter must stay active for the guard's life; a painter that ends first has lost the
/// saved state, and Qt would warn of an unbalanced save and restore.
class PainterStateGuard {
  public:
    explicit PainterStateGuard(QPainter& painter);
    ~PainterStateGuard();
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

  private:
    QPainter& painter_;
};
