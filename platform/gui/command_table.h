#pragma once

#include <functional>
#include <map>

/// A window's command table: handlers keyed by command number (a menu item, a control's id,
/// 510, 1104, ...).
///
/// send_command runs the handler at once and returns after it; a command without a handler
/// is ignored. A control reports with its id and a notification code: a code of 0 (a button's
/// click) goes to the on_command handler of the id, any code to the on_notification handler
/// when one is registered (which then takes precedence). A handler may replace itself while
/// it runs. Once closed (its window is going) the table ignores every command and every new
/// handler.
class CommandTable {
  public:
    void on_command(int id, std::function<void()> handler);
    void on_notification(int id, std::function<void(int notify_code)> handler);
    /// Runs the handler of the command; true when there was one.
    bool send_command(int id, int notify_code = 0);

    /// Drops every handler; from now on commands are ignored.
    void close();
    bool closed() const { return closed_; }

  private:
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<void(int)>> notifications_;
    bool closed_ = false;
};
