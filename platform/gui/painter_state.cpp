/*
 * Pairs a QPainter's save with its restore through the guard's lifetime.
 */
#include "platform/gui/painter_state.h"

#include <QPainter>

PainterStateGuard::PainterStateGuard(QPainter& painter) : painter_(painter) {
    painter_.save();
}

PainterStateGuard::~PainterStateGuard() {
    painter_.restore();
}
