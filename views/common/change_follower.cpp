#include "views/common/change_follower.h"

#include "platform/gui/pump_state.h"
#include "scan/drive_changes.h"
#include "scan/drive_source.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <utility>

ChangeFollower::ChangeFollower(std::function<void()> on_change)
    : on_change_(std::move(on_change)), receiver_(std::make_unique<QObject>()),
      pending_(std::make_shared<std::atomic<bool>>(false)) {}

ChangeFollower::~ChangeFollower() {
    // Once stopped the listener never runs again; the receiver takes the queued call with it.
    stop();
    receiver_.reset();
}

std::function<void()> ChangeFollower::listener() {
    return [this, receiver = receiver_.get(), pending = pending_] {
        if (!pending->exchange(true)) {
            QMetaObject::invokeMethod(
                receiver, [this] { take_in(); }, Qt::QueuedConnection);
        }
    };
}

void ChangeFollower::follow(DriveSource& source) {
    stop();
    keys_.push_back(source.add_change_listener(listener()));
    if (source.revision() > 0) {
        listener()();
    }
}

void ChangeFollower::follow_drive(char drive_letter) {
    stop();
    keys_.push_back(drive_changes::listen(drive_letter, listener()));
}

void ChangeFollower::follow_every_drive() {
    stop();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        keys_.push_back(drive_changes::listen(letter, listener()));
    }
}

void ChangeFollower::stop() {
    for (const int key : keys_) {
        drive_changes::stop(key);
    }
    keys_.clear();
}

void ChangeFollower::take_in() {
    if (gui_pump_active()) {
        // A scan runs underneath, pumping the messages: the view reads its drive once it is
        // over, never in the middle of it (a drive without a tree file would be scanned inside
        // the scan).
        QTimer::singleShot(retry_ms, receiver_.get(), [this] { take_in(); });
        return;
    }
    pending_->store(false);
    if (on_change_) {
        on_change_();
    }
}
