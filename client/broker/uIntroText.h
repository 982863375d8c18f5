#pragma once
// The sign-on notice ("ZES INTRO MSG") is the server's plain text: each line is
// shown as it stands ("Press <Enter> to continue." keeps its "<Enter>"), and web
// and mail addresses in it become links.
#include <QString>
#include <QStringList>

QString IntroNoticeHtml(const QStringList& lines);
