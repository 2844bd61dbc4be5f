/*
 * Runs the Qt event loop by hand and answers modal dialogs from a timer, which works because a
 * dialog's own event loop keeps firing timers while the code that opened it waits.
 */
#include "tools/gui_driving/gui_driving.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        // processEvents() alone can leave deferred deletions pending, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void answer_next_modal(std::function<void(QWidget* modal)> answer,
                       std::function<void()> on_missing) {
    auto* timer = new QTimer();
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(5);
    QObject::connect(
        timer, &QTimer::timeout, timer,
        [timer, answer = std::move(answer), on_missing = std::move(on_missing), elapsed] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) {
                if (elapsed->elapsed() > 10000) {
                    timer->stop();
                    timer->deleteLater();
                    if (on_missing)
                        on_missing();
                }
                return;
            }
            // Stopped before the answer runs, as an answer that enters an event loop would
            // otherwise be called again at the next tick.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        });
    timer->start();
}
