// tolvad: the hospital information server the Tessaline client talks to.
#include "uAdmin.h"
#include "uListener.h"
#include "uStore.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {
// The defaults quoted here are only text: main sets none of them, and an option that is not given
// keeps the value TServerOptions starts with. Change the two together.
const char* const kUsage =
    "usage: tolvad --db FILE --port N [--bind ADDR] [--max-connections N] [--idle-timeout S]\n"
    "              [--reserved-slots N] [--max-per-address N] [--sign-on-timeout S] [--max-hashes N]\n"
    "       tolvad init-demo FILE\n"
    "\n"
    "Serves the broker protocol on ADDR:N (default address 127.0.0.1; port 0 picks a\n"
    "free port) from the database FILE.\n"
    "  --max-connections N  connections served at once (default 64); more are refused\n"
    "  --idle-timeout S     seconds a silent connection stays open; without it the\n"
    "                       database's BROKER TIMEOUT parameter, else 3600\n"
    "  --reserved-slots N   of those, slots only signed-on sessions use (default 16)\n"
    "  --max-per-address N  connections not yet signed on from one address (default 8)\n"
    "  --sign-on-timeout S  seconds from connecting to a completed sign-on (default 120)\n"
    "  --max-hashes N       code hashes (64 MiB each) computed at once (default 4)\n";

// An empty reason means help was asked for: the text goes to stdout and the exit code is 0. With a
// reason it goes to stderr and the code is 2, which main returns as it is.
int Usage(const QString& why) {
    if (!why.isEmpty())
        std::fprintf(stderr, "tolvad: %s\n", why.toLocal8Bit().constData());
    std::fputs(kUsage, why.isEmpty() ? stdout : stderr);
    return why.isEmpty() ? 0 : 2;
}

// Both bounds are included. Text that is not wholly a number, such as "12x", or that overflows an
// int fails, and out then keeps its earlier value.
bool ToInt(const QString& text, int low, int high, int& out) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = v;
    return true;
}
} // namespace

// Handles help and sub-commands first, then reads the options, starts the server and sleeps until
// a stop signal arrives. Exit code 2 stands for a bad command line, 1 for a server that could not
// start and 0 for an orderly stop; a sub-command supplies its own code.
int main(int argc, char** argv) {
    // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread
    // exists, so every thread inherits the mask and none is stopped by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed would otherwise end the whole process; ignored,
    // the signal leaves just that write failing with an error.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage(QStringLiteral("no arguments"));
    // Looked for anywhere in the arguments, so it wins even after a sub-command or in the place of
    // an option's value.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return Usage(QString());
    if (!args.first().startsWith(QLatin1Char('-'))) {
        pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr); // a sub-command stops at once on Ctrl-C
        const int rc = RunAdminCommand(args);
        // -1 is reserved for a command name that was not recognised; other results become the exit
        // code.
        if (rc == -1)
            return Usage(QStringLiteral("unknown command \"%1\"").arg(args.first()));
        return rc;
    }

    TServerOptions opt;
    // Port 0 is a valid request for a free port, so the number itself cannot show whether --port
    // was given.
    bool havePort = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return Usage(QStringLiteral("%1 needs a value").arg(a));
        // Options come in pairs: this step takes the value and the loop's own step moves to the
        // next name. With "--port 9200 --db x", i goes 0, 1, 2, 3. A repeated option overwrites
        // the earlier value.
        const QString v = args[++i];
        if (a == QLatin1String("--db"))
            opt.DbPath = v;
        else if (a == QLatin1String("--bind"))
            opt.Bind = v;
        else if (a == QLatin1String("--port")) {
            if (!ToInt(v, 0, 65535, opt.Port))
                return Usage(QStringLiteral("--port wants a number from 0 to 65535"));
            havePort = true;
        } else if (a == QLatin1String("--max-connections")) {
            if (!ToInt(v, 1, 10000, opt.MaxConnections))
                return Usage(QStringLiteral("--max-connections wants a number from 1 to 10000"));
        } else if (a == QLatin1String("--reserved-slots")) {
            if (!ToInt(v, 0, 10000, opt.ReservedSlots))
                return Usage(QStringLiteral("--reserved-slots wants a number from 0 to 10000"));
        } else if (a == QLatin1String("--max-per-address")) {
            if (!ToInt(v, 1, 10000, opt.MaxPerAddress))
                return Usage(QStringLiteral("--max-per-address wants a number from 1 to 10000"));
        } else if (a == QLatin1String("--sign-on-timeout")) {
            if (!ToInt(v, 1, 24 * 3600, opt.SignOnTimeoutSeconds))
                return Usage(QStringLiteral("--sign-on-timeout wants a number of seconds from 1"));
        } else if (a == QLatin1String("--max-hashes")) {
            if (!ToInt(v, 1, 256, opt.MaxConcurrentHashes))
                return Usage(QStringLiteral("--max-hashes wants a number from 1 to 256"));
        } else if (a == QLatin1String("--idle-timeout")) {
            // The upper limit is 30 days, 2592000 seconds.
            if (!ToInt(v, 1, 30 * 24 * 3600, opt.IdleTimeoutSeconds))
                return Usage(QStringLiteral("--idle-timeout wants a number of seconds from 1"));
        } else
            return Usage(QStringLiteral("unknown option %1").arg(a));
    }
    // Catches a missing --db as well as one given an empty value.
    if (opt.DbPath.isEmpty())
        return Usage(QStringLiteral("--db is required"));
    if (!havePort)
        return Usage(QStringLiteral("--port is required"));

    TServer server(opt);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvad: %s\n", e.what());
        return 1;
    }
    // Prints the port the server reports rather than the one requested, which matters when --port
    // was 0.
    std::fprintf(stderr, "tolvad: listening on %s:%u\n", server.Address().toLocal8Bit().constData(),
                 unsigned(server.Port()));
    std::fflush(stderr);

    int sig = 0;
    // Works only because both signals were blocked at the start; unblocked, their default action
    // would end the process before Stop. They stay blocked afterwards, so a second Ctrl-C does not
    // cut the shutdown short.
    sigwait(&stopSignals, &sig);
    std::fprintf(stderr, "tolvad: stopping (signal %d)\n", sig);
    std::fflush(stderr);
    server.Stop();
    server.Wait();
    std::fprintf(stderr, "tolvad: stopped\n");
    return 0;
}
