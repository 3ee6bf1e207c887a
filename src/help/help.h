#pragma once
#include <QString>

class QWidget;

// The program's help viewer. The help file is an HTML document whose first list is its
// table of contents; when the file is missing the viewer stays inert.
namespace help {

constexpr int HH_DISPLAY_TOC = 1;

void setApplicationHelpFile(const QString& path);

// Shows `file` (the application's help file when empty). Returns 0 and does nothing when
// there is no help file; otherwise 1, with the viewer window open at its contents.
int HtmlHelp(QWidget* owner, const QString& file, int command, int datum);

// The viewer window currently open, if any (for tests).
QWidget* currentViewer();

}  // namespace help
