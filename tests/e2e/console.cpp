/*
 * Drives a console program end to end: start() launches it in an isolated home with a driver
 * library preloaded, and waits for the driver to connect back over a local socket and send a
 * hello. Commands go as one JSON object per line with a rising id; readDriver splits incoming
 * lines into m_answers, and call() picks out the one with its id. Finders, waits and input methods
 * build on call(), polling through waitUntil while the event loop runs, and on failure leave a
 * description in m_failure.
 */
#include "console.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <csignal>
#include <functional>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#ifndef QRV_CONSOLE_PROGRAM
#error "QRV_CONSOLE_PROGRAM names the console's program"
#endif
#ifndef QRV_E2E_DRIVER_LIBRARY
#error "QRV_E2E_DRIVER_LIBRARY names the driver library"
#endif

namespace e2e {

namespace {

// Each poll in a wait runs a full find or routes call, so this also sets how often the driver is
// asked.
constexpr milliseconds kPoll{50};

std::string ss(const QString &text)
{
    return text.toStdString();
}

QString qs(const json &value)
{
    // A missing or non-string value gives an empty string.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Runs the event loop for at most `duration`, less when something arrives.
void spin(milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A condition already true returns at once, even with a zero timeout; at the deadline it is
// checked once more, so a result from the last spin still counts.
bool waitUntil(const std::function<bool()> &done, milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeout.count())
            return done();
        spin(kPoll);
    }
    return true;
}

} // namespace

Select Select::within(const QString &ancestor) const
{
    // A copy is changed, so a base selector can be narrowed many times.
    Select s = *this;
    s.value["within"] = ss(ancestor);
    return s;
}

Select Select::nth(int index) const
{
    Select s = *this;
    s.value["index"] = index;
    return s;
}

Select byName(const QString &objectName)
{
    return {{{"name", ss(objectName)}}};
}

Select byText(const QString &text)
{
    return {{{"text", ss(text)}}};
}

Select containing(const QString &text)
{
    return {{{"text", ss(text)}, {"contains", true}}};
}

// A key the driver did not send reads as an empty string or false.
QString Widget::className() const { return qs(raw.value("class", json())); }
QString Widget::name() const { return qs(raw.value("name", json())); }
QString Widget::text() const { return qs(raw.value("text", json())); }
QString Widget::route() const { return qs(raw.value("route", json())); }
bool Widget::covered() const { return raw.value("covered", false); }
bool Widget::enabled() const { return raw.value("enabled", false); }

QRect Widget::rect() const
{
    // A missing rect gives an empty QRect at 0,0; the four values are x, y, width and height.
    const json r = raw.value("rect", json::array({0, 0, 0, 0}));
    return {r.at(0).get<int>(), r.at(1).get<int>(), r.at(2).get<int>(), r.at(3).get<int>()};
}

bool Widget::pressable() const
{
    // A missing cursor reads as -1, which never equals the pointing-hand value.
    return enabled() && (raw.value("focusable", false) || raw.value("cursor", -1) == int(Qt::PointingHandCursor));
}

Console::Console(Options options) : m_options(std::move(options))
{
    // Error output lands in m_output too, where endingOutput looks for a report.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    // Only the same user may connect to the driver's socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
}

Console::~Console()
{
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Console::start()
{
    static int started = 0;
    // The process id and a per-process counter give each start its own name; removeServer clears a
    // leftover socket of that name.
    const QString name = QStringLiteral("qrv-e2e-%1-%2").arg(QCoreApplication::applicationPid()).arg(++started);
    QLocalServer::removeServer(name);
    if (!m_server.listen(name)) {
        m_failure = QStringLiteral("the driver's socket cannot listen: ") + m_server.errorString();
        return false;
    }
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
        QLocalSocket *socket = m_server.nextPendingConnection();
        // Only the first connection is used; any later one is deleted.
        if (m_socket) {
            socket->deleteLater();
            return;
        }
        m_socket = socket;
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this] { readDriver(); });
        // Reads what arrived before readyRead was connected.
        readDriver();
    });

    const QDir home(m_options.home);
    // The folders exist before the program starts, since the XDG variables below point at them.
    for (const char *folder : {".config", ".local/share", ".local/state", ".cache"})
        home.mkpath(QString::fromLatin1(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral(".local/state")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    // Offscreen; on an X server of the tester's (QRV_E2E_X_DISPLAY, a private Xvfb) the program
    // runs in a real window, with the window system's own input and timing.
    if (const QString display = qEnvironmentVariable("QRV_E2E_X_DISPLAY"); !display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.bluetooth*=false"));
    // A person's English desktop.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LANGUAGE"));
    // The driver library goes after any preload given in the options, joined by colons.
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       (m_options.preload + QStringList{QStringLiteral(QRV_E2E_DRIVER_LIBRARY)}).join(QLatin1Char(':')));
    // The driver finds the socket under this name.
    environment.insert(QStringLiteral("QRV_E2E_DRIVER"), name);
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(home.path());
#ifdef __linux__
    // Should the test die, the console goes with it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_output.clear();
    m_answers.clear();
    m_process.start(QStringLiteral(QRV_CONSOLE_PROGRAM), {});
    if (!m_process.waitForStarted(10000)) {
        m_failure = QStringLiteral("the program did not start: ") + m_process.errorString();
        return false;
    }
    // Waits for the first message or the program's end; a first message without "hello" fails the
    // start.
    const bool hello = waitUntil([this] { return !isRunning() || !m_answers.empty(); }, m_options.startTimeout);
    if (!hello || m_answers.empty() || !m_answers.front().contains("hello")) {
        m_failure = QStringLiteral("the driver did not connect (program %1):\n%2")
                        .arg(isRunning() ? QStringLiteral("running") : QStringLiteral("ended"), QString::fromUtf8(m_output.right(3000)));
        return false;
    }
    // The hello is removed so only command answers stay queued.
    m_answers.erase(m_answers.begin());
    return true;
}

bool Console::quit(milliseconds timeout)
{
    // An already ended program counts as quit only with a normal exit and code 0.
    if (!isRunning())
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    // The program may end before answering, so the result of this call is not checked.
    call({{"cmd", "close"}});
    const bool ended = waitUntil([this] { return !isRunning(); }, timeout);
    if (!ended) {
        m_failure = QStringLiteral("the program did not end after its window was closed");
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    // Collects output written before the end, for the status report.
    readOutput();
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        m_failure = QStringLiteral("the program ended with status %1:\n%2")
                        .arg(m_process.exitCode())
                        .arg(endingOutput(3000));
        return false;
    }
    return true;
}

void Console::readOutput()
{
    m_output += m_process.readAllStandardOutput();
}

void Console::readDriver()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    // A partial line stays in m_buffer until its newline arrives; lines that do not parse to an
    // object are dropped.
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        json message = json::parse(line.begin(), line.end(), nullptr, false);
        if (message.is_object())
            m_answers.push_back(std::move(message));
    }
}

json Console::call(json command, milliseconds timeout)
{
    if (!m_socket || !isRunning()) {
        m_failure = QStringLiteral("the program is not running");
        return nullptr;
    }
    // Ids rise per console; answers to other ids stay queued for their own calls.
    const int id = m_nextId++;
    command["id"] = id;
    m_socket->write(QByteArray::fromStdString(command.dump()) + '\n');
    m_socket->flush();
    json answer;
    const auto arrived = [&] {
        for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
            if (it->value("id", 0) == id) {
                answer = std::move(*it);
                m_answers.erase(it);
                return true;
            }
        }
        // Stops waiting once the program has ended.
        return !isRunning();
    };
    // An answer that is still null means the program ended without one.
    if (!waitUntil(arrived, timeout) || answer.is_null()) {
        m_failure = QStringLiteral("no answer to %1").arg(QString::fromStdString(command.dump()));
        return nullptr;
    }
    // A reply with ok false gives its error text as the failure, and the caller gets null.
    if (!answer.value("ok", false)) {
        m_failure = qs(answer.value("error", json()));
        return nullptr;
    }
    return answer;
}

std::vector<Widget> Console::find(const Select &select)
{
    std::vector<Widget> found;
    const json answer = call({{"cmd", "find"}, {"select", select.value}});
    if (answer.is_object())
        for (const json &m : answer.value("matches", json::array()))
            found.push_back({m});
    return found;
}

std::optional<Widget> Console::waitFor(const Select &select, milliseconds timeout, bool uncovered)
{
    // The index is taken off the query so every match comes back, and it is applied after covered
    // widgets are removed: nth(1) with uncovered is the second uncovered match.
    const int index = select.value.value("index", 0);
    Select any = select;
    any.value.erase("index");
    std::optional<Widget> hit;
    // Only a widget that stands still counts: one still sliding in with its page would move
    // away from under the pointer.
    std::optional<QRect> before;
    waitUntil([&] {
        std::vector<Widget> found = find(any);
        if (uncovered)
            std::erase_if(found, [](const Widget &w) { return w.covered(); });
        if (index >= int(found.size())) {
            before.reset();
            return !isRunning();
        }
        const Widget &w = found[size_t(index)];
        // A widget counts only when its rect is the same at two polls in a row; the first poll
        // just records it, and losing the match starts over.
        if (before == w.rect())
            hit = w;
        before = w.rect();
        return hit.has_value() || !isRunning();
    }, timeout);
    if (!hit)
        m_failure = QStringLiteral("not on screen: %1\n%2").arg(select.describe(), describeScreen());
    return hit;
}

bool Console::waitGone(const Select &select, milliseconds timeout)
{
    // An ended program never counts as gone.
    const bool gone = waitUntil([&] { return isRunning() && find(select).empty(); }, timeout);
    if (!gone)
        m_failure = QStringLiteral("still on screen: %1\n%2").arg(select.describe(), describeScreen());
    return gone;
}

QStringList Console::texts(const QString &within)
{
    QStringList list;
    json command{{"cmd", "texts"}};
    if (!within.isEmpty())
        command["within"] = ss(within);
    const json answer = call(command);
    if (answer.is_object())
        for (const json &t : answer.value("texts", json::array()))
            list << qs(t.value("text", json()));
    return list;
}

QStringList Console::routes()
{
    QStringList list;
    const json answer = call({{"cmd", "routes"}});
    if (answer.is_object())
        for (const json &r : answer.value("routes", json::array()))
            list << qs(r.value("name", json()));
    return list;
}

bool Console::waitForRoute(const QString &top, milliseconds timeout)
{
    const bool there = waitUntil([&] {
        const QStringList stack = routes();
        // The last route in the stack is the one on top.
        return (!stack.isEmpty() && stack.last() == top) || !isRunning();
    }, timeout) && isRunning();
    if (!there)
        m_failure = QStringLiteral("the route on top is not %1\n%2").arg(top, describeScreen());
    return there;
}

QString Console::endingOutput(qsizetype last) const
{
    // With a report marked "==ERROR: ", the text from the start of its line, up to 8000 bytes;
    // otherwise the last bytes of output.
    const qsizetype report = m_output.indexOf("==ERROR: ");
    if (report < 0)
        return QString::fromUtf8(m_output.right(last));
    const qsizetype lineStart = m_output.lastIndexOf('\n', report) + 1;
    return QString::fromUtf8(m_output.mid(lineStart, 8000));
}

QString Console::describeScreen()
{
    if (!isRunning())
        return QStringLiteral("(the program has ended with status %1)\n%2")
            .arg(m_process.exitCode())
            .arg(endingOutput(2000));
    QStringList shown = texts();
    shown.removeDuplicates();
    return QStringLiteral("routes: %1\ntexts: %2").arg(routes().join(QStringLiteral(" > ")), shown.join(QStringLiteral(" | ")));
}

bool Console::click(const Select &select, milliseconds timeout)
{
    // Waits for a standing match, then sends the same selector for the driver to resolve again.
    if (!waitFor(select, timeout))
        return false;
    return call({{"cmd", "click"}, {"select", select.value}}).is_object();
}

bool Console::doubleClick(const Select &select, milliseconds timeout)
{
    if (!waitFor(select, timeout))
        return false;
    return call({{"cmd", "click"}, {"select", select.value}, {"double", true}}).is_object();
}

bool Console::drag(const Select &select, QPoint by)
{
    // No wait here: the widget must already be on screen.
    return call({{"cmd", "drag"}, {"select", select.value}, {"by", {by.x(), by.y()}}}).is_object();
}

bool Console::wheel(const Select &select, QPoint angleDelta)
{
    return call({{"cmd", "wheel"}, {"select", select.value}, {"delta", {angleDelta.x(), angleDelta.y()}}}).is_object();
}

bool Console::type(const QString &text)
{
    return call({{"cmd", "type"}, {"text", ss(text)}}).is_object();
}

bool Console::key(const QString &keys)
{
    return call({{"cmd", "key"}, {"keys", ss(keys)}}).is_object();
}

bool Console::paste(const QString &text)
{
    return call({{"cmd", "paste"}, {"text", ss(text)}}).is_object();
}

QImage Console::grab()
{
    // The temporary file reserves a name; it is closed so the program can write the picture there,
    // and is removed when this function returns.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("qrv-e2e-XXXXXX.png")));
    if (!file.open())
        return {};
    file.close();
    if (!call({{"cmd", "grab"}, {"path", ss(file.fileName())}}).is_object())
        return {};
    return QImage(file.fileName());
}

json Console::radio()
{
    return call({{"cmd", "radio"}});
}

} // namespace e2e
