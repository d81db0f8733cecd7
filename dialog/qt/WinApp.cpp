// SPDX-License-Identifier: BSD-3-Clause
// The application's toolkit part on Qt: the QApplication, and a plain
// explanation instead of Qt's abort where no display can be opened.
#include "dialog/Toolkit.h"
#include "dialog/WinApp.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* g_programName = "vantrel";

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void PrintNoDisplay(const std::string& reason)
{
    std::fprintf(stderr,
                 "%s: %s; it needs a graphical desktop. "
                 "vantrel-cli renames file sets without one.\n",
                 g_programName, reason.c_str());
}

// Qt ends the process when its platform plugin cannot open the display.
// While the QApplication is being made, such a fatal message becomes our own
// one-line explanation and a plain exit instead of an abort; what Qt says
// before it is held back and passed on only if the start succeeds.
QtMessageHandler g_previousHandler = nullptr;

struct HeldMessage
{
    QtMsgType type;
    QString text;
};

std::vector<HeldMessage>& HeldMessages()
{
    static std::vector<HeldMessage> messages;
    return messages;
}

std::string DisplayName()
{
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (IsSet(name))
            return std::string(name) + "=" + std::getenv(name);
    return std::string();
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        PrintNoDisplay("cannot open the display (" + DisplayName() + ")");
        std::_Exit(EXIT_FAILURE);
    }
    HeldMessages().push_back(HeldMessage{type, message});
}

void ReleaseHeldMessages()
{
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& held : HeldMessages()) {
        const QByteArray text = held.text.toLocal8Bit();
        switch (held.type) {
        case QtDebugMsg: qDebug("%s", text.constData()); break;
        case QtInfoMsg: qInfo("%s", text.constData()); break;
        default: qWarning("%s", text.constData()); break;
        }
    }
    HeldMessages().clear();
}

std::string ProgramNameOf(const char* argv0)
{
    return QFileInfo(QString::fromLocal8Bit(argv0 ? argv0 : "")).completeBaseName().toStdString();
}

// The QApplication for the program's life.
class QtApplication final : public toolkit::Application
{
public:
    QtApplication(int& argc, char** argv) : m_application(argc, argv) {}
    int Exec() override { return QApplication::exec(); }

private:
    QApplication m_application;
};

// How a toolkit option takes its value.
enum class OptionValue
{
    None,
    NextArgument,
    NextArgumentOrJoined, // -style fusion, -style=fusion
    Joined,               // -qmljsdebugger=port:1234 only
};

struct ToolkitOption
{
    const char* name; // without the dash
    OptionValue value;
};

// Qt's standard options, those of QGuiApplication and QApplication and of
// its X11 platform, in the forms Qt takes them out of the command line.
// Nothing else: "-platform=xcb", say, is no option to Qt, which would leave
// it unread.
constexpr ToolkitOption kQtOptions[] = {
    {"platform", OptionValue::NextArgument},
    {"platformpluginpath", OptionValue::NextArgument},
    {"platformtheme", OptionValue::NextArgument},
    {"plugin", OptionValue::NextArgument},
    {"qwindowgeometry", OptionValue::NextArgument},
    {"qwindowicon", OptionValue::NextArgument},
    {"qwindowtitle", OptionValue::NextArgument},
    {"session", OptionValue::NextArgument},
    {"reverse", OptionValue::None},
    {"style", OptionValue::NextArgumentOrJoined},
    {"stylesheet", OptionValue::NextArgumentOrJoined},
    {"widgetcount", OptionValue::None},
    {"qmljsdebugger", OptionValue::Joined},
    {"display", OptionValue::NextArgument},
    {"geometry", OptionValue::NextArgument},
    {"title", OptionValue::NextArgument},
    {"icon", OptionValue::NextArgument},
    {"name", OptionValue::NextArgument},
    {"visual", OptionValue::NextArgument},
    {"nograb", OptionValue::None},
    {"dograb", OptionValue::None},
};

} // namespace

int ToolkitOptionArguments(int argc, char** argv, int index)
{
    if (index <= 0 || index >= argc || !argv[index])
        return 0;
    std::string argument = argv[index];
    // Qt reads "--platform" as "-platform".
    if (argument.compare(0, 2, "--") == 0)
        argument.erase(0, 1);
    if (argument.size() < 2 || argument[0] != '-')
        return 0;
    const std::string name = argument.substr(1);
    for (const ToolkitOption& option : kQtOptions) {
        const bool joinable = option.value == OptionValue::NextArgumentOrJoined || option.value == OptionValue::Joined;
        if (joinable && name.compare(0, std::strlen(option.name) + 1, std::string(option.name) + "=") == 0)
            return 1;
        if (name != option.name || option.value == OptionValue::Joined)
            continue;
        if (option.value == OptionValue::None)
            return 1;
        return index + 1 < argc && argv[index + 1] ? 2 : -1;
    }
    return 0;
}

std::string ToolkitOptionsHelp()
{
    return "Qt's standard options, such as -platform NAME and -style NAME, are passed on\n"
           "to Qt.\n";
}

std::unique_ptr<toolkit::Application> toolkit::StartApplication(int& argc, char** argv, int& exitCode)
{
    static std::string programName = ProgramNameOf(argc > 0 ? argv[0] : nullptr);
    if (!programName.empty())
        g_programName = programName.c_str();

    const std::string reason = MissingDisplayReason();
    if (!reason.empty()) {
        PrintNoDisplay(reason);
        exitCode = EXIT_FAILURE;
        return nullptr;
    }

    g_previousHandler = qInstallMessageHandler(StartupMessageHandler);
    auto application = std::make_unique<QtApplication>(argc, argv);
    ReleaseHeldMessages();
    return application;
}

std::string toolkit::ProgramName()
{
    return g_programName;
}

void toolkit::SetApplicationName(const std::string& name)
{
    QApplication::setApplicationName(QString::fromStdString(name));
}

void toolkit::SetApplicationVersion(const std::string& version)
{
    QApplication::setApplicationVersion(QString::fromStdString(version));
}

QIcon LoadAppIcon(int id)
{
    return QIcon(QStringLiteral(":/vantrel/%1.ico").arg(id));
}

std::string MissingDisplayReason()
{
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"))
        return std::string();
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}
