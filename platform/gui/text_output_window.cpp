/*
 * Echoes program output to standard error and a Qt text window, and takes input lines from a queue
 * or the window's input field. Writing records the line and creates or reopens the window on
 * demand. Waiting, whether for a line or for the final close, runs a local QEventLoop that the
 * widget knows through its waiting pointer, so that closing the window can end it. With nobody to
 * answer, neither wait starts.
 */
#include "platform/gui/text_output_window.h"

#include "platform/cp437.h"
#include "platform/gui/device_context_impl.h"
#include "platform/run_time.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

// Nobody can answer or close a window on the offscreen platform or in a CI run.
bool unattended() {
    // Only the presence of CI counts, not its value: CI=0 also makes the run unattended.
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal") || std::getenv("CI");
}

class TextWindowWidget : public QWidget {
  public:
    TextWindowWidget() {
        setObjectName(QStringLiteral("TextOutputWindow"));
        setWindowTitle(QStringLiteral("Brimview"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        text = new QPlainTextEdit(this);
        text->setReadOnly(true);
        QFont mono = qfont_for(Font::stock(SYSTEM_FIXED_FONT), false);
        text->setFont(mono);
        input = new QLineEdit(this);
        input->setFont(mono);
        layout->addWidget(text);
        layout->addWidget(input);
        resize(640, 400);
    }
    QPlainTextEdit* text = nullptr;
    QLineEdit* input = nullptr;
    QEventLoop* waiting = nullptr;
    bool closed = false;

  protected:
    void closeEvent(QCloseEvent* e) override {
        closed = true;
        // Without this quit, a read_line or end that is waiting would stay in its loop after the
        // window is gone from the screen.
        if (waiting)
            waiting->quit();
        // Accepting the close only hides the widget, so ensure_window can show it again with its
        // earlier text.
        e->accept();
    }
};

} // namespace

struct TextOutputWindow::Ui {
    // Turns null by itself when the widget is deleted, which is why the methods test it before
    // use.
    QPointer<TextWindowWidget> window;
    std::deque<std::string> queued;
};

TextOutputWindow::TextOutputWindow() : ui_(std::make_unique<Ui>()) {}

TextOutputWindow::~TextOutputWindow() {
    if (ui_->window)
        delete ui_->window.data();
}

void TextOutputWindow::ensure_window() {
    if (!ui_->window)
        ui_->window = new TextWindowWidget();
    // A close from before this use no longer counts, so end() will wait again.
    ui_->window->closed = false;
    if (!ui_->window->isVisible())
        ui_->window->show();
}

QWidget* TextOutputWindow::window() const {
    return ui_->window.data();
}

void TextOutputWindow::write_line(std::string_view cp437_line) {
    std::string utf8 = utf8_from_cp437(cp437_line);
    std::fprintf(stderr, "%s\n", utf8.c_str());
    std::fflush(stderr);
    text_ += cp437_line;
    text_ += '\n';
    ensure_window();
    ui_->window->text->appendPlainText(QString::fromStdString(utf8));
}

void TextOutputWindow::queue_input(std::string_view cp437_line) {
    ui_->queued.emplace_back(cp437_line);
}

std::string TextOutputWindow::read_line() {
    if (!ui_->queued.empty()) {
        // Queued lines come before the unattended test, so they work without a display; they are
        // not added to text_.
        std::string line = std::move(ui_->queued.front());
        ui_->queued.pop_front();
        return line;
    }
    if (unattended())
        return {}; // the end of the input
    // Waiting for a line holds the program as the end does: the other windows step aside now,
    // not only once the line has come.
    if (before_hold_) {
        const std::function<void()> hook = before_hold_;
        hook();
    }
    ensure_window();
    TextWindowWidget* w = ui_->window;
    QEventLoop loop;
    QString line;
    QObject::connect(w->input, &QLineEdit::returnPressed, &loop, [&] {
        line = w->input->text();
        w->input->clear();
        loop.quit();
    });
    w->waiting = &loop;
    w->input->setFocus();
    loop.exec();
    // The loop is a local object: a later close must not reach it through the old pointer.
    if (ui_->window)
        ui_->window->waiting = nullptr;
    QObject::disconnect(w->input, &QLineEdit::returnPressed, &loop, nullptr);
    std::string out = cp437_from_utf8(line.toStdString());
    // Closing the window leaves the line empty, just as Enter on an empty field does; neither is
    // recorded in text_.
    if (!out.empty()) {
        text_ += out;
        text_ += '\n';
    }
    return out;
}

void TextOutputWindow::end(int exit_code) {
    const bool used = ui_->window && !text_.empty();
    if (used && before_hold_) {
        // A copy: the hook may replace itself.
        const std::function<void()> hook = before_hold_;
        hook();
    }
    // The window is tested again because the hook has run in between.
    if (used && ui_->window && !unattended()) {
        TextWindowWidget* w = ui_->window;
        w->setWindowTitle(QCoreApplication::translate("TextOutputWindow", "(Inactive Brimview)"));
        w->input->setEnabled(false);
        w->show();
        w->raise();
        // If the user closed the window after the last use, nothing waits here.
        if (!w->closed) {
            QEventLoop loop;
            w->waiting = &loop;
            loop.exec();
        }
    }
    end_program(exit_code);
}

TextOutputWindow& text_output_window() {
    static TextOutputWindow* w = new TextOutputWindow(); // lives until the process ends
    return *w;
}
