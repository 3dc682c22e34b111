// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "activatablelabel.h"

// A picture that acts: a double-click, or Enter or Space while it has the focus, emits activated().
// Tab and a click give it the focus, and while it has it a ring in the highlight colour, made to
// stand out at 3:1 or better on the window colour, runs round its edge. A screen reader meets it
// as a push button under its accessible name, with a "Press" action that activates it.
class PictureButton final : public ActivatableLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureButton)

public:
    explicit PictureButton(QWidget *parent = nullptr);
    ~PictureButton() override;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
