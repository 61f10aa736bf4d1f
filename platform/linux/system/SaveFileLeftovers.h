#pragma once

#include <QString>

// QSaveFile writes an unnamed temporary file, links it beside the target as "<file>.XXXXXX"
// and renames that over the target. A writer killed between the link and the rename leaves
// the linked file behind, and every such kill adds one. Removes them for the file at path;
// gives how many went. Only for files no other process writes at the same moment (or under a
// lock the caller holds).
int removeSaveFileLeftovers(const QString& path);
