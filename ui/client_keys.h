// The client window's keys, by desktop convention: Page Up and Page Down in the input line scroll
// the selected tab's view by a page; Ctrl+Page Up / Ctrl+Page Down and Ctrl+Shift+Tab / Ctrl+Tab
// select the previous / next tab (round the ends); Alt+1 to Alt+9 select tab 1 to 9. Ctrl+End in
// the input line takes the selected tab's view back to its newest line, and so does End when the
// caret is already at the end of the line's text, where End has nothing else to do. None of them
// sends anything or touches the input line's text. Window thread only.
#pragma once

class QWidget;
class LineEdit;
class TabControl;

// Installs the keys on window, whose input line is input and whose tabs are tabs.
void client_keys_install(QWidget* window, LineEdit* input, TabControl* tabs);

// Selects the tab step places after the selected one (negative: before), wrapping round the ends;
// with none selected, step 1 selects the first tab and -1 the last. Returns the tab now
// selected, or -1 when there are no tabs.
int client_select_tab_step(TabControl* tabs, int step);

// Scrolls the selected tab's view by pages (negative: up), a page being what its own Page keys
// move. Returns -1 when no tab is selected.
int client_scroll_selected_view(TabControl* tabs, int pages);

// Scrolls the selected tab's view to its newest line, where it follows new lines again. Returns
// -1 when no tab is selected.
int client_scroll_selected_view_to_bottom(TabControl* tabs);
