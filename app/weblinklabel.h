// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "activatablelabel.h"

// A web address shown as a link. A click with the left button, or Enter or Space while it has the
// focus, emits activated(); Tab and a click give it the focus, and it shows the style's focus
// frame while it has it. Mouse presses stay with it, so that they never reach its container.
//
// The text is drawn in the palette's link colour, moved toward white or black just far enough to
// read at 4.5:1 or better where it would not (a link colour made for light windows on a dark
// palette): it aims at 4.7:1 on the window colour, leaving room for the shade of a frame under it.
// It follows palette changes. A screen reader meets it as a link named
// by its text, with a "Press" action that activates it.
class WebLinkLabel final : public ActivatableLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebLinkLabel)

public:
    explicit WebLinkLabel(QWidget *parent = nullptr);
    ~WebLinkLabel() override;

    // The colour the text is drawn in.
    QColor textColor() const;

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void takeLinkColor();

    bool m_takingColor = false;
};
