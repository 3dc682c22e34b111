// SPDX-License-Identifier: GPL-3.0-or-later
#include "weblinklabel.h"

#include "colorcontrast.h"

#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {
// A little above 4.5:1 on the window colour, so that the shade a frame may lay under the text (a
// group box's panel is a few steps darker) still leaves 4.5:1.
constexpr double AimedContrast = 4.7;
} // namespace

WebLinkLabel::WebLinkLabel(QWidget *parent)
    : ActivatableLabel(QAccessible::Link, parent)
{
    takeLinkColor();
}

WebLinkLabel::~WebLinkLabel() = default;

QColor WebLinkLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void WebLinkLabel::takeLinkColor()
{
    if (m_takingColor)
        return;
    m_takingColor = true;
    QPalette linked = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        linked.setColor(group, QPalette::WindowText,
                        ColorContrast::readableOn(linked.color(group, QPalette::Link),
                                                  linked.color(group, QPalette::Window), AimedContrast));
    }
    setPalette(linked);
    m_takingColor = false;
}

void WebLinkLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        takeLinkColor();
}

void WebLinkLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void WebLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

void WebLinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
