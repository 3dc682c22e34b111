// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturebutton.h"

#include "colorcontrast.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr double RingContrast = 3.0;
constexpr qreal RingWidth = 2.0;
} // namespace

PictureButton::PictureButton(QWidget *parent)
    : ActivatableLabel(QAccessible::Button, parent)
{
}

PictureButton::~PictureButton() = default;

void PictureButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT activated();
}

void PictureButton::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's focus frame is faint on a dark window; the ring stands out at 3:1, as a control's
    // outline should.
    QPainter painter(this);
    painter.setPen(QPen(ColorContrast::readableOn(palette().color(QPalette::Highlight),
                                                  palette().color(QPalette::Window), RingContrast),
                        RingWidth));
    painter.drawRect(QRectF(rect()).adjusted(RingWidth / 2, RingWidth / 2, -RingWidth / 2, -RingWidth / 2));
}
