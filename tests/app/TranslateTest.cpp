// The Translate action end to end: the window, the SOAP client and the
// traffic log against a BabelFish service on a loopback server.
#include "FormDriver.h"
#include "ServiceDouble.h"

#include "RawHttpServer.h"
#include "TestHttpServer.h"
#include "app/CredentialsDialog.h"
#include "cmdline/CmdLine.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <regex>

namespace parlandor {
namespace {

using gui_test::DescriptionPath;
using gui_test::ElementContent;
using gui_test::EndpointPath;
using gui_test::ParseTrafficLog;
using gui_test::ReadFileBytes;
using gui_test::TLogEntry;
using test::TRecordedRequest;
using test::TScriptedResponse;
using test::TTestHttpServer;

// The log stores responses with CR LF breaks, so expected texts written with LF are converted.
// Input must hold no CR already, or "\r\n" would become "\r\r\n".
std::string WithCrLf(const std::string& lfText)
{
    return std::regex_replace(lfText, std::regex("\n"), "\r\n");
}

// The answer of a service that translates by naming the mode: "[en_fr] text".
TScriptedResponse EchoTranslation(const TRecordedRequest& request)
{
    // Both parameters come back as written, entities and all. Mode "en_fr" with source "x" gives
    // return content "[en_fr] x", which the window then shows.
    return TScriptedResponse::Xml(gui_test::ResultEnvelope("[" + ElementContent(request.Body, "translationmode") +
                                                           "] " + ElementContent(request.Body, "sourcedata")));
}

// Lets tests compare which entries were written, and in what order, without comparing their texts.
std::vector<int> Channels(const std::vector<TLogEntry>& entries)
{
    std::vector<int> channels;
    for (const TLogEntry& entry : entries) {
        channels.push_back(entry.Channel);
    }
    return channels;
}

// One run of the program: a service on loopback and the window pointed at it.
class TSession {
public:
    // Only the folder's path is kept; the folder itself belongs to the fixture and outlives every
    // session of a test.
    explicit TSession(const QTemporaryDir& dir) : FDir(dir.path().toStdString()) {}
    // The window goes first, then the host variable and program arguments are cleared, so the next
    // session starts from neither.
    ~TSession()
    {
        form.reset();
        unsetenv("PARLANDOR_WSDL_HOST");
        SetProgramArguments(std::vector<std::string>{});
    }

    std::string Path(const std::string& name) const { return FDir + "/" + name; }
    std::string Endpoint() const { return server.Url(EndpointPath); }
    std::string Description() const { return server.Url(DescriptionPath); }

    // The description may name an endpoint that is not this server, such as a refusing port, while
    // the description itself is still served here.
    void ServeDescription(const std::string& endpoint)
    {
        server.Script(DescriptionPath, TScriptedResponse::Xml(gui_test::ServiceDescription(endpoint)));
    }
    // The description names this server's endpoint, which answers so.
    void Serve(TScriptedResponse response)
    {
        ServeDescription(Endpoint());
        server.Script(EndpointPath, std::move(response));
    }
    // A responder builds each answer from the recorded request instead of giving a fixed reply.
    void Serve(TTestHttpServer::TResponder responder)
    {
        ServeDescription(Endpoint());
        server.Script(EndpointPath, std::move(responder));
    }
    void ServeTranslations() { Serve(EchoTranslation); }

    // Starts the window with these command-line arguments.
    void Open(std::vector<std::string> arguments)
    {
        // Set before the window is created, so the window takes its description location from this
        // server's host and port.
        setenv("PARLANDOR_WSDL_HOST", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
        arguments.insert(arguments.begin(), "parlandor");
        SetProgramArguments(arguments);
        // Replacing the pointer destroys any window opened earlier in the same session.
        form = std::make_unique<TForm1>();
        // An ASSERT inside a void helper returns only from Open, so the calling test carries on
        // after a failure here.
        ASSERT_TRUE(gui_test::ShowActive(*form));
    }
    // An empty name gives the folder path with a trailing slash, which is not a writable file.
    void OpenLoggingTo(const std::string& logName) { Open({"-L:" + Path(logName)}); }

    // Types nothing: replaces the source text, then clicks Translate.
    void Translate(const WideString& text)
    {
        // SetText replaces the text without any key events. The click runs the whole call before
        // it returns, so the results can be checked right after.
        form->SrcText->SetText(text);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }

    // Only POST requests are kept, the ones carrying the SOAP calls, in the order the server
    // recorded them.
    std::vector<TRecordedRequest> Posts() const
    {
        std::vector<TRecordedRequest> posts;
        for (const TRecordedRequest& request : server.Requests()) {
            if (request.Method == "POST") {
                posts.push_back(request);
            }
        }
        return posts;
    }

    // Public so tests reach the server and window directly. form is declared after server, so it
    // is also destroyed before it.
    TTestHttpServer server;
    std::unique_ptr<TForm1> form;

private:
    std::string FDir;
};

class TranslateTest : public ::testing::Test {
protected:
    // One temporary folder per test, shared by every session that test opens.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QTemporaryDir dir;
};

TEST_F(TranslateTest, SuccessfulCallShowsTheResultAndLogsRequestAndResponse)
{
    TSession session(dir);
    // The envelope's entities are decoded by the client: "&amp;" gives "&", and "&#xD;" with the
    // following LF gives CR LF.
    const std::string response = gui_test::ResultEnvelope("Bonjour &amp; salut&#xD;\nligne 2");
    session.Serve(TScriptedResponse::Xml(response));
    session.OpenLoggingTo("Traffic.log");

    session.Translate(u"Hello");

    // The result as the envelope reads it, not the text cut from the raw response.
    EXPECT_EQ(session.form->TgtText->Text(), u"Bonjour & salut\r\nligne 2");
    const auto posts = session.Posts();
    ASSERT_EQ(posts.size(), 1u);
    // The starting selection, English to French, gives the mode "en_fr".
    EXPECT_EQ(ElementContent(posts[0].Body, "translationmode"), "en_fr");
    EXPECT_EQ(ElementContent(posts[0].Body, "sourcedata"), "Hello");
    EXPECT_EQ(posts[0].Header("SOAPAction"), "\"urn:xmethodsBabelFish#BabelFish\"");
    EXPECT_EQ(posts[0].Header("User-Agent"), "Borland SOAP 1.2");
    EXPECT_EQ(posts[0].Header("Content-Type"), "text/xml");
    // There are exactly two entries. Channel 1 is the exact posted body; channel 2 is the raw
    // response, entities undecoded, with its LFs made CR LF.
    EXPECT_EQ(ParseTrafficLog(ReadFileBytes(session.Path("Traffic.log"))),
              (std::vector<TLogEntry>{{1, posts[0].Body}, {2, WithCrLf(response)}}));
}

TEST_F(TranslateTest, ModeComesFromTheSelectedLanguages)
{
    struct Case {
        const char* source;
        const char* target;
        const char* mode;
    };
    // One session serves every case, so each call's request is the server's last one.
    TSession session(dir);
    session.ServeTranslations();
    session.Open({});
    for (const Case& c : std::vector<Case>{{"English", "French", "en_fr"},
                                           {"French", "Dutch", "fr_nl"},
                                           {"Portuguese", "English", "pt_en"},
                                           {"Dutch", "French", "nl_fr"},
                                           {"English", "Dutch", "en_nl"}}) {
        SCOPED_TRACE(c.mode);
        // The source goes first because choosing it rebuilds the target list.
        ASSERT_TRUE(gui_test::ChooseItem(*session.form->SrcLang, c.source));
        ASSERT_TRUE(gui_test::ChooseItem(*session.form->TgtLang, c.target));
        session.Translate(u"x");
        EXPECT_EQ(ElementContent(session.server.LastRequest().Body, "translationmode"), c.mode);
        EXPECT_EQ(session.form->TgtText->Text(), u"[" + AnsiToWide(c.mode) + u"] x");
    }
}

TEST_F(TranslateTest, SourceTextIsSentUnchanged)
{
    struct Case {
        const char* what;
        WideString text;
        std::string sent;
    };
    // Empty text still makes a call. 6000 characters, beyond the caption's limit, are sent whole,
    // and non-ASCII text goes out as UTF-8 bytes.
    const std::vector<Case> cases{
        {"empty", u"", ""},
        {"longer than 5 kB", WideString(6000, u'a'), std::string(6000, 'a')},
        {"non-ASCII as UTF-8", u"caf\u00e9 \u20ac", "caf\xc3\xa9 \xe2\x82\xac"},
    };
    TSession session(dir);
    session.ServeTranslations();
    session.Open({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.Translate(c.text);
        EXPECT_EQ(ElementContent(session.server.LastRequest().Body, "sourcedata"), c.sent);
        // The echo service returns the text it received, so this checks the round trip back into
        // the window.
        EXPECT_EQ(session.form->TgtText->Text(), u"[en_fr] " + c.text);
    }
}

// Each case fails in a different way. Channel 3 holds the failure as class name and message. The
// window shows the text cut from the raw response when it holds a return element, and empty text
// otherwise.
TEST_F(TranslateTest, FailedCallsShowTheCutTextAndLogTheirReason)
{
    // In the expected texts, {endpoint} and {description} stand for the URLs.
    struct Case {
        const char* what;
        std::function<void(TSession&)> serve;
        WideString shown;
        // The expected channels in order, and then the failure text's start and end. The middle of
        // the failure text varies, for example with system error detail.
        std::vector<int> channels;
        std::string response;  // the channel-2 entry, with LF line breaks
        std::string failurePrefix;
        std::string failureSuffix;
    };
    // Sent with status 500. The response is logged and the failure carries the faultstring.
    // Nothing is shown, since a fault has no return element.
    const std::string fault = gui_test::FaultEnvelope("Unsupported translation mode");
    // Not well-formed XML, so parsing fails, yet the cut finds the return element. It shows
    // "&amp;" still escaped and the UTF-8 bytes decoded.
    const std::string unreadable = "<reply>\n<return a=\"1\">Hola &amp; adi\xc3\xb3s</return>\n";
    // Kept for the whole loop so its URL refuses connections in the case that uses it.
    test::TRefusingPort refusing;
    const std::vector<Case> cases{
        {"SOAP fault",
         [&](TSession& s) {
             s.Serve(TScriptedResponse::Xml(fault, 500));
         },
         u"", {1, 2, 3}, fault, "ERemotableException: Unsupported translation mode", ""},
        {"unreadable response holding a return element",
         [&](TSession& s) {
             s.Serve(TScriptedResponse::Xml(unreadable));
         },
         u"Hola &amp; adi\u00f3s", {1, 2, 3}, unreadable, "EDOMParseError: ", ""},
        {"endpoint not found", [](TSession& s) { s.ServeDescription(s.Endpoint()); }, u"", {1, 3}, "",
         "ESOAPHTTPException: Not Found (404) - '{endpoint}'", ""},
        {"HTML page instead of SOAP",
         [](TSession& s) {
             // Rejected for its content type. Its body holds a return element, but no response
             // entry is logged and nothing is shown.
             s.Serve(TScriptedResponse::Text("<html><return>no</return></html>", 200, "text/html"));
         },
         u"", {1, 3}, "",
         "ESOAPHTTPException: Received content of invalid Content-Type setting: text/html - SOAP expects "
         "\"text/xml\"",
         ""},
        {"connection refused", [&](TSession& s) { s.ServeDescription(refusing.Url(EndpointPath)); }, u"", {1, 3},
         "", "ESOAPHTTPException: ",
         " - URL:" + refusing.Url(EndpointPath) + " - SOAPAction:urn:xmethodsBabelFish#BabelFish"},
        {"missing service description", [](TSession&) {}, u"", {3}, "",
         "Exception: Unable to load WSDL File/Location: {description}.  Error [", "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session per case gives each one its own server and its own window.
        TSession session(dir);
        c.serve(session);
        // The case index names the file, for example "Traffic-2.log" for the third case, so no
        // case appends to an earlier case's log in the shared folder.
        const std::string logName = std::string("Traffic-") + std::to_string(&c - cases.data()) + ".log";
        session.OpenLoggingTo(logName);
        // Stale text goes in first, so a failed call must visibly clear it.
        session.form->TgtText->SetText(u"from an earlier call");

        session.Translate(u"Hello");

        EXPECT_EQ(session.form->TgtText->Text(), c.shown);
        const auto entries = ParseTrafficLog(ReadFileBytes(session.Path(logName)));
        ASSERT_TRUE(entries.has_value());
        ASSERT_EQ(Channels(*entries), c.channels);
        // Fills the placeholders with this session's URLs.
        auto fill = [&](std::string text) {
            text = std::regex_replace(text, std::regex("\\{endpoint\\}"), session.Endpoint());
            return std::regex_replace(text, std::regex("\\{description\\}"), session.Description());
        };
        for (const TLogEntry& entry : *entries) {
            switch (entry.Channel) {
            case 1:
                // When this server received a POST, channel 1 must be that exact body. When none
                // arrived, as with the refusing port, the entry is only checked to look like a
                // request.
                if (const auto posts = session.Posts(); !posts.empty()) {
                    EXPECT_EQ(entry.Text, posts.back().Body);
                } else {
                    EXPECT_NE(entry.Text.find("<translationmode"), std::string::npos) << entry.Text;
                }
                break;
            case 2:
                EXPECT_EQ(entry.Text, WithCrLf(c.response));
                break;
            case 3:
                EXPECT_TRUE(entry.Text.starts_with(fill(c.failurePrefix))) << entry.Text;
                EXPECT_TRUE(entry.Text.ends_with(fill(c.failureSuffix))) << entry.Text;
                break;
            }
        }
    }
}

// The first call's broken XML is shown through the cut, "Hola". The second call gets a 404 with no
// response logged, so it must show empty text rather than the earlier "Hola". The counter chooses
// which reply each call gets.
TEST_F(TranslateTest, FallbackTextComesOnlyFromTheSameCall)
{
    TSession session(dir);
    std::atomic<int> calls{0};
    session.Serve([&](const TRecordedRequest&) {
        return ++calls == 1 ? TScriptedResponse::Xml("<broken><return>Hola</return>")
                            : TScriptedResponse::Text("gone", 404, "text/plain");
    });
    session.Open({});
    session.Translate(u"first");
    EXPECT_EQ(session.form->TgtText->Text(), u"Hola");
    session.Translate(u"second");
    EXPECT_EQ(session.form->TgtText->Text(), u"");
}

// Each entry is CR LF, a two-digit channel tag, ") ", the text and CR LF. The second call's
// entries must follow the first's in the same file rather than replace them.
TEST_F(TranslateTest, LogFileHoldsEachCallExactlyAndAppends)
{
    TSession session(dir);
    const std::string response = gui_test::ResultEnvelope("caf\xc3\xa9");
    session.Serve(TScriptedResponse::Xml(response));
    session.OpenLoggingTo("Traffic.log");
    const std::string logged = WithCrLf(response);

    // The CR LF in the source text and the UTF-8 bytes of the é must both reach the logged body
    // unchanged.
    session.Translate(u"caf\u00e9\r\nbar");
    auto posts = session.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].Body.find("caf\xc3\xa9"), std::string::npos);
    const std::string first = "\r\n01) " + posts[0].Body + "\r\n\r\n02) " + logged + "\r\n";
    EXPECT_EQ(ReadFileBytes(session.Path("Traffic.log")), first);

    session.Translate(u"again");
    posts = session.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(ReadFileBytes(session.Path("Traffic.log")),
              first + "\r\n01) " + posts[1].Body + "\r\n\r\n02) " + logged + "\r\n");
}

// The switch's value names the file as given, except that "%d" in it is filled in, here with 0.
TEST_F(TranslateTest, LogFileIsNamedByTheLSwitch)
{
    struct Case {
        std::string argument;  // {dir} stands for the temporary folder
        std::string file;
    };
    // The folder is made here because a log in a missing folder is never written, as
    // UnwritableLogLosesTheEntriesAndNothingElse shows.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Mixed"));
    const std::vector<Case> cases{
        {"-L:{dir}/Traffic.log", "Traffic.log"},
        // The value keeps its case: file names here are case-sensitive.
        {"-L:{dir}/Mixed/Case.Log", "Mixed/Case.Log"},
        {"/l:{dir}/lower.log", "lower.log"},
        {"-L:{dir}/log%d.txt", "log0.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        TSession session(dir);
        session.ServeTranslations();
        session.Open({std::regex_replace(c.argument, std::regex("\\{dir\\}"), dir.path().toStdString())});
        session.Translate(u"x");
        EXPECT_EQ(session.form->TgtText->Text(), u"[en_fr] x");
        const auto entries = ParseTrafficLog(ReadFileBytes(session.Path(c.file)));
        ASSERT_TRUE(entries.has_value());
        // Two entries: the request and its response.
        EXPECT_EQ(entries->size(), 2u);
    }
}

// No switch, an empty value, and "nul" in lower case all mean no file. The working folder is the
// temporary one, so a file created under a relative name would show up in the emptiness check.
TEST_F(TranslateTest, WithoutALogFileNothingIsStored)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-L:"}, {"-L:nul"}}) {
        TSession session(dir);
        session.ServeTranslations();
        session.Open(arguments);
        session.Translate(u"x");
        EXPECT_EQ(session.form->TgtText->Text(), u"[en_fr] x");
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // The working folder is put back so later tests run where they started.
    QDir::setCurrent(previous);
}

TEST_F(TranslateTest, UnwritableLogLosesTheEntriesAndNothingElse)
{
    // A missing folder, or an empty name that resolves to the folder itself: logging fails, yet
    // both calls still translate and nothing is created.
    for (const std::string& logName : {std::string("missing/Traffic.log"), std::string()}) {
        SCOPED_TRACE(logName);
        TSession session(dir);
        session.ServeTranslations();
        session.OpenLoggingTo(logName);  // empty: the folder itself
        session.Translate(u"first");
        session.Translate(u"second");
        EXPECT_EQ(session.form->TgtText->Text(), u"[en_fr] second");
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Alt+T typed in the source memo starts exactly one call. The wait is there because the shortcut
// may be handled only through the event loop.
TEST_F(TranslateTest, AltTTranslatesLikeAClick)
{
    TSession session(dir);
    session.ServeTranslations();
    session.Open({});
    session.form->SrcText->setFocus();
    gui_test::Type(session.form->SrcText, "Hello");
    QTest::keyClick(session.form->SrcText, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.form->TgtText->Text() == u"[en_fr] Hello"; }));
    EXPECT_EQ(session.Posts().size(), 1u);
}

// The reply is held back 100 ms. The single-shot timer is queued before the click, so if the call
// handled events while waiting, the timer would already have run. It runs only once the test
// returns to the event loop.
TEST_F(TranslateTest, WindowWaitsForTheCall)
{
    TSession session(dir);
    session.Serve([](const TRecordedRequest& request) {
        TScriptedResponse response = EchoTranslation(request);
        response.Delay = std::chrono::milliseconds(100);
        return response;
    });
    session.Open({});
    session.form->SrcText->SetText(u"x");
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    session.form->Button1->click();
    // No event was handled while the call ran; the answer is there when it returns.
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(session.form->TgtText->Text(), u"[en_fr] x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }));
}

// The endpoint demands basic authentication. The dialog is modal and opens inside Translate, so a
// timer polls every 10 ms for it and fills it in. Return sends the answer; Escape cancels and
// gives an EAbort failure. Neither the password nor the encoded header value may appear in the
// log.
TEST_F(TranslateTest, CredentialsAreAskedForAndNeverLogged)
{
    struct Case {
        const char* what;
        Qt::Key closeKey;
        WideString shown;
        std::vector<int> channels;
    };
    for (const Case& c : std::vector<Case>{{"user answers", Qt::Key_Return, u"[en_fr] Hello", {1, 2}},
                                           {"user cancels", Qt::Key_Escape, u"", {1, 3}}}) {
        SCOPED_TRACE(c.what);
        TSession session(dir);
        session.ServeTranslations();
        session.server.DemandBasicAuth(EndpointPath, "jane", "s3cret");
        // Named by the key code so the two cases write separate logs.
        const std::string logName = std::string("Traffic-") + std::to_string(c.closeKey) + ".log";
        session.OpenLoggingTo(logName);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<TCredentialsDialog*>(QApplication::activeModalWidget())) {
                // Stopped first so the same dialog is not filled in twice.
                answer.stop();
                gui_test::Type(dialog->UserName(), "jane");
                gui_test::Type(dialog->Password(), "s3cret");
                QTest::keyClick(dialog->Password(), c.closeKey);
            }
        });
        answer.start(10);
        session.Translate(u"Hello");
        EXPECT_EQ(session.form->TgtText->Text(), c.shown);
        const std::string log = ReadFileBytes(session.Path(logName));
        const auto entries = ParseTrafficLog(log);
        ASSERT_TRUE(entries.has_value());
        EXPECT_EQ(Channels(*entries), c.channels);
        if (c.channels.back() == 3) {
            EXPECT_EQ(entries->back().Text, "EAbort: Operation aborted");
        }
        EXPECT_EQ(log.find("s3cret"), std::string::npos);
        EXPECT_EQ(log.find("amFuZTpzM2NyZXQ"), std::string::npos);  // base64 of jane:s3cret
    }
}

} // namespace
} // namespace parlandor
