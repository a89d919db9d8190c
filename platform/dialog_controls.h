// One widget per template control kind; the dialog builder places and registers them.
#pragma once

#include "resources/resources.h"

class QWidget;

// A new widget of the control's kind, text, state and accessible name, child of parent, not yet
// placed. Never null.
QWidget* dialog_control_create(const DialogControl& control, QWidget* parent);
