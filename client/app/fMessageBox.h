#pragma once
// The widget form of ShowMessageBox: a modal QMessageBox laid out from the flags.
class QWidget;

// Installs the widget message box as the program's ShowMessageBox handler.
void InstallWidgetMessageBox();
// The main window whose font size the box takes while it is shown.
void SetMessageBoxFontSource(QWidget* mainWindow);
