// qrv-devserver: the development back end. Serves the console's REST API on 127.0.0.1 from the
// built-in data set, prints the address it listens on, and ends when its parent process ends.

#include "auth_routes.h"
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qrv-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Development back end of the Quorvin Net console"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("8686"));
    QCommandLineOption projectOption(QStringLiteral("project-id"),
                                     QStringLiteral("Project whose ID tokens are accepted."), QStringLiteral("id"),
                                     QStringLiteral("demo-quorvin"));
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("A data set file in place of the built-in one."),
                                  QStringLiteral("file"));
    QCommandLineOption authEmulatorOption(QStringLiteral("auth-emulator"),
                                          QStringLiteral("Send the authentication service's routes on to its emulator "
                                                         "at host:port instead of serving the built-in fake."),
                                          QStringLiteral("host:port"));
    parser.addOptions({portOption, projectOption, dataOption, authEmulatorOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    // toUInt rejects empty and negative text. Values above 65535 are checked separately because
    // the quint16 cast would wrap them, turning 70000 into 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "qrv-devserver: --port wants a number from 0 to 65535\n";
        return 2;
    }

    // The parent ID is read first, so a later re-parenting after the parent exits shows up as a
    // different getppid().
    const pid_t parent = getppid();
#ifdef __linux__
    // On Linux the kernel sends SIGTERM when the parent exits; elsewhere only the 500 ms poll ends
    // the process.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // Also watch the parent directly: the death signal is not sent when the parent was gone already.
    QTimer parentWatch;
    QObject::connect(&parentWatch, &QTimer::timeout, &app, [parent] {
        if (getppid() != parent)
            QCoreApplication::exit(0);
    });
    parentWatch.start(500);
    // Checked again after the signal is armed, covering a parent that exited between getppid() and
    // prctl().
    if (getppid() != parent)
        return 0;

    devserver::DevServer::Options options;
    options.projectId = parser.value(projectOption);
    options.dataFile = parser.value(dataOption);
    std::unique_ptr<devserver::DevServer> server;
    try {
        server = std::make_unique<devserver::DevServer>(options);
    } catch (const std::exception &e) {
        err << "qrv-devserver: " << e.what() << "\n";
        return 1;
    }
    // Auth routes are set up before start(), so they are in place when the first request arrives.
    if (parser.isSet(authEmulatorOption))
        devserver::forwardAuthRoutes(*server, parser.value(authEmulatorOption));
    else
        devserver::installAuthRoutes(*server);
    if (server->start(quint16(port)) == 0) {
        err << "qrv-devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Qt::endl flushes, so a parent reading the pipe sees the address at once; with port 0 it
    // shows the real port.
    out << "listening on " << server->url().toString() << Qt::endl;
    return app.exec();
}
