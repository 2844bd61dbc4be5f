#include "platform/gui/mdi_child.h"

#include "platform/gui/mdi_frame.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiSubWindow>

#include <map>

const QIcon& icon_resource(int n) {
    // Every window of a kind shares one icon rather than each keeping its own copies of the
    // scaled pictures.
    static std::map<int, QIcon> icons;
    auto it = icons.find(n);
    if (it == icons.end())
        it = icons.emplace(n, QIcon(QStringLiteral(":/icons/%1.png").arg(n))).first;
    return it->second;
}

MdiChild::MdiChild(MdiFrame* frame, std::string_view cp437_title)
    : ChildWindow(nullptr, cp437_title), frame_(frame) {
    set_border(true);
}

MdiChild::~MdiChild() {
    commands().close();
    // Deleted by itself rather than with its sub-window: take the empty frame away too.
    if (sub_ && !sub_going_)
        sub_->deleteLater();
}

bool MdiChild::eventFilter(QObject* watched, QEvent* e) {
    if (watched == sub_ && e->type() == QEvent::DeferredDelete)
        sub_going_ = true;
    return ChildWindow::eventFilter(watched, e);
}

bool MdiChild::close_window() {
    if (sub_)
        return sub_->close();
    if (!can_close())
        return false;
    destroy();
    return true;
}

void MdiChild::destroy() {
    commands().close();
    if (sub_) {
        sub_going_ = true;
        sub_->hide();
        sub_->deleteLater();
    } else {
        hide();
        deleteLater();
    }
}

void MdiChild::resize_client(int w, int h) {
    resize_to_client(sub_ ? static_cast<QWidget*>(sub_) : this, viewport(), w, h);
}

void MdiChild::closeEvent(QCloseEvent* e) {
    if (commands().closed() || can_close())
        e->accept();
    else
        e->ignore();
}
