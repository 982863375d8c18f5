// tolvad: the hospital information server the Tessaline client talks to.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {
const char* const kUsage =
    "usage: tolvad --db FILE --port N [--bind ADDR] [--max-connections N]\n"
    "       tolvad init-demo FILE\n"
    "\n"
    "Serves the broker protocol on ADDR:N (default 127.0.0.1:9200) from the\n"
    "database FILE.\n";

int Usage(const char* why) {
    if (why)
        std::fprintf(stderr, "tolvad: %s\n", why);
    std::fputs(kUsage, why ? stderr : stdout);
    return why ? 2 : 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage("no arguments");
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return Usage(nullptr);
    return Usage("the server is not built yet in this version");
}
