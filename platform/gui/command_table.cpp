/*
 * Keeps two handler maps per window and runs a copy of the one that matches, looking among the
 * notification handlers before the plain command handlers.
 */
#include "platform/gui/command_table.h"

void CommandTable::on_command(int id, std::function<void()> handler) {
    if (!closed_)
        commands_[id] = std::move(handler);
}

void CommandTable::on_notification(int id, std::function<void(int)> handler) {
    if (!closed_)
        notifications_[id] = std::move(handler);
}

bool CommandTable::send_command(int id, int notify_code) {
    if (closed_)
        return false;
    if (auto n = notifications_.find(id); n != notifications_.end()) {
        auto handler = n->second; // the handler may replace itself
        handler(notify_code);
        return true;
    }
    if (notify_code == 0) {
        if (auto c = commands_.find(id); c != commands_.end()) {
            auto handler = c->second;
            handler();
            return true;
        }
    }
    return false;
}

void CommandTable::close() {
    // Set before the maps are emptied, so a handler's captured objects cannot register anything
    // new while they are destroyed.
    closed_ = true;
    commands_.clear();
    notifications_.clear();
}
