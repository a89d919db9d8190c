// Starting another process of a program, detached from this one.
#pragma once

#include <QString>

// Starts program with one argument (none when argument is empty); false when it cannot start.
bool process_start(const QString& program, const QString& argument);
