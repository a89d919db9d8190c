// The search screen over all logs of the running profile: the query as it is typed, the hits
// streaming in newest first beneath it, and the chosen hit's lines around it in a read-only view.
#pragma once

class QWidget;

// Shows the screen over parent until the user closes it.
void log_search_screen_show(QWidget* parent);
