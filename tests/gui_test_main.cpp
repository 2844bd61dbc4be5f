// The main of every GUI test program: a QApplication on the offscreen platform, with the user
// settings in a temporary directory of the run (never the user's own), then the tests.
//
// A warning of Qt's painting (an unbalanced save and restore, a painter begun on a device that
// another painter holds, a paint device that cannot be painted) means that something was not
// drawn as the test believes: it fails the running test, with the message, unless the test
// expects it (ExpectedPaintingWarning).
#include "painting_warnings.h"

#include <QApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace {

QtMessageHandler qt_default_handler = nullptr;

// The beginning of the painting warning the running test expects (empty: none), and whether
// it came. Qt may warn from any thread.
std::mutex expected_lock;
std::string expected_warning;
bool expected_warning_seen = false;

// True when the message is the expected one (and notes that it came).
bool is_expected(const QString& message) {
    const std::lock_guard lock(expected_lock);
    if (expected_warning.empty() || !message.startsWith(QString::fromStdString(expected_warning)))
        return false;
    expected_warning_seen = true;
    return true;
}

// True for the messages of Qt's painting: its painter, paint devices and paint engines, and
// the widget painting that begins them.
bool is_painting_warning(const QString& message) {
    static const char* const prefixes[] = {"QPainter", "QPaintDevice", "QPaintEngine",
                                           "QWidget::repaint", "QWidget::paintEngine"};
    for (const char* prefix : prefixes)
        if (message.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

void fail_on_painting_warning(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (is_painting_warning(message) && !is_expected(message))
        ADD_FAILURE() << "Qt printed a painting warning: " << message.toStdString();
    if (qt_default_handler != nullptr)
        qt_default_handler(type, context, message);
}

} // namespace

ExpectedPaintingWarning::ExpectedPaintingWarning(std::string beginning) {
    const std::lock_guard lock(expected_lock);
    expected_warning = std::move(beginning);
    expected_warning_seen = false;
}

ExpectedPaintingWarning::~ExpectedPaintingWarning() {
    std::string beginning;
    bool seen = false;
    {
        const std::lock_guard lock(expected_lock);
        beginning = std::exchange(expected_warning, std::string());
        seen = expected_warning_seen;
    }
    EXPECT_TRUE(seen) << "Qt never warned \"" << beginning << "...\"";
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    qt_default_handler = qInstallMessageHandler(fail_on_painting_warning);
    const int result = RUN_ALL_TESTS();
    qInstallMessageHandler(qt_default_handler);
    return result;
}
