// The input line's own keys: Up and Down walk the selected tab's lines sent before (ui/
// input_history.h), Tab and Shift+Tab complete the word before the caret (ui/completion.h).
// Tab never takes the focus away from the line: with nothing to complete it does nothing.
// Window thread only.
#pragma once

#include <QString>

class LineEdit;
class TabControl;

// Installs the keys on input, for the tabs of tabs.
void input_keys_install(LineEdit* input, TabControl* tabs);

// The selected tab's name; empty when no tab is selected.
QString selected_tab_name(TabControl* tabs);
