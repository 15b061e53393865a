// Real translation through the service: every route the client can use gives
// what apertium gives when started afresh for the same text, German and Dutch
// are refused, and a missing or failing Apertium shows as a fault. Skipped,
// with the reason, where Apertium's packages are missing.
#include "ServiceTestSupport.h"

#include "babelfish_service/ApertiumTranslator.h"
#include "babelfish_service/TranslationModes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace parlandor::babelfish::test {
namespace {

// Names of every mode that ApertiumModes lists, so that MissingApertium can check their packages.
std::vector<std::string_view> AllApertiumModes()
{
    std::vector<std::string_view> modes;
    for (const ApertiumMode& mode : ApertiumModes())
        modes.push_back(mode.Name);
    return modes;
}

class ApertiumService : public ::testing::Test {
protected:
    // One translator and one service serve the whole suite, so their pipelines stay up from test
    // to test.
    static void SetUpTestSuite()
    {
        Translator = std::make_shared<ApertiumTranslator>();
        Service = std::make_unique<RunningService>(Translator);
    }
    static void TearDownTestSuite()
    {
        // The service is reset first, since it holds the translator too.
        Service.reset();
        Translator.reset();
    }
    void SetUp() override
    {
        // MissingApertium answers empty when every mode's packages are present; otherwise it names
        // what to install.
        std::vector<std::string_view> modes = AllApertiumModes();
        if (std::string missing = MissingApertium(modes); !missing.empty())
            GTEST_SKIP() << "Apertium data missing: install " << missing;
    }

    static int Port() { return Service->Port(); }

    // Apertium's own answer, started afresh; each text and mode is run once.
    static const std::string& Cold(std::string_view mode, const std::string& text)
    {
        // The cache is not locked, because only the test thread calls Cold;
        // ParallelClientsOnDifferentModes fills it before starting its threads.
        auto key = std::make_pair(std::string(mode), text);
        auto it = ColdResults.find(key);
        if (it == ColdResults.end())
            it = ColdResults.emplace(key, ColdApertium(ApertiumRoute(mode), text)).first;
        return it->second;
    }

    static void ExpectLikeColdApertium(std::string_view mode, const std::string& text)
    {
        // The service must answer without a fault and with the same text as a fresh Apertium run.
        SoapAnswer answer = Call(Port(), mode, text);
        EXPECT_FALSE(answer.IsFault) << mode << ": " << answer.FaultString;
        EXPECT_EQ(answer.Result, Cold(mode, text)) << mode << " of \"" << text << "\"";
    }

    // Static, so each text and mode is run cold once per process, across all tests of the suite.
    static inline std::map<std::pair<std::string, std::string>, std::string> ColdResults;

    static inline std::shared_ptr<ApertiumTranslator> Translator;
    static inline std::unique_ptr<RunningService> Service;
};

// The same sentence in each source language, keyed by the two letters that start a mode name.
const std::map<std::string, std::string> Sentences = {
    {"en", "The house is red and the cat sleeps."},
    {"fr", "La maison est rouge et le chat dort."},
    {"es", "La casa es roja y el gato duerme."},
    {"it", "La casa è rossa e il gatto dorme."},
    {"pt", "A casa é vermelha e o gato dorme."},
};

TEST_F(ApertiumService, EveryRouteTranslatesLikeAColdApertiumCall)
{
    const char* routes[] = {"en_es", "es_en", "fr_es", "es_fr", "en_fr", "fr_en", "en_it",
                            "en_pt", "fr_it", "fr_pt", "it_en", "it_fr", "pt_en", "pt_fr"};
    for (const char* mode : routes) {
        // E.g. "fr_it" takes the French sentence.
        const std::string& sentence = Sentences.at(std::string(mode, 2));
        SoapAnswer answer = Call(Port(), mode, sentence);
        // Catches a route that passes its input through unchanged, which a cold run doing the same
        // would otherwise match.
        EXPECT_NE(answer.Result, sentence) << mode << ": nothing was translated";
        EXPECT_EQ(answer.Result, Cold(mode, sentence)) << mode;
    }
}

TEST_F(ApertiumService, GermanAndDutchAreRefused)
{
    // Each mode has German or Dutch on one side, and each must get a client fault that names the
    // mode.
    for (const char* mode : {"en_de", "en_nl", "fr_de", "fr_nl", "de_en", "de_fr", "nl_en", "nl_fr"}) {
        SoapAnswer answer = Call(Port(), mode, "Hallo");
        EXPECT_EQ(answer.FaultCode, "SOAP-ENV:Client") << mode;
        EXPECT_EQ(answer.FaultString, std::string("Unsupported translation mode: ") + mode);
    }
}

TEST_F(ApertiumService, TextsOfEveryShapeComeOutAsColdApertiumGivesThem)
{
    // Covers the empty text, CRLF line ends, a blank line, edge blanks, symbols and non-ASCII
    // UTF-8.
    const std::string texts[] = {
        "",
        "Hello",
        "Good morning.\r\nHow are you?\r\n",
        "First paragraph.\r\n\r\nSecond paragraph, after a blank line.",
        "  Leading and trailing blanks  ",
        "Tabs\tand ~tildes~ and  double  spaces",
        "Brackets [like these], ^carets$, back\\slashes, a/b, me@example.org, <tags> and {braces}",
        "Unknown words: Xyzzyqua and Frobnicatorium.",
        "Caf\xC3\xA9, na\xC3\xAFve, \xE2\x82\xAC" "5, \xE2\x80\x9Cquotes\xE2\x80\x9D",
        "Mr. Smith went to Washington. He arrived at 5 p.m. on Monday!",
    };
    // Twice over, so each text also meets a pipeline that has just translated another.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& text : texts) {
            ExpectLikeColdApertium("en_es", text);
            ExpectLikeColdApertium("en_fr", text);
        }
    }
}

TEST_F(ApertiumService, ALongerTextComesOutWhole)
{
    std::string text;
    // 40 copies of one sentence, so that a reply holding only part of the text shows as a
    // mismatch.
    for (int i = 0; i < 40; ++i)
        text += "The old man walked slowly along the river, and the children followed him to the bridge. ";
    ExpectLikeColdApertium("en_es", text);
}

TEST_F(ApertiumService, ParallelClientsOnDifferentModes)
{
    // en_es appears twice, so two clients share one mode.
    const char* modes[] = {"en_es", "es_en", "fr_es", "es_fr", "en_es", "pt_en", "it_fr", "fr_en"};
    std::map<std::string, std::string> expected;
    // Expected answers are made before the threads start, so the threads only read expected and
    // the cache.
    for (const char* mode : modes)
        expected[mode] = Cold(mode, Sentences.at(std::string(mode, 2)));

    std::vector<std::thread> clients;
    // One slot per client, so no two threads write the same string; only a client's last failure
    // is kept.
    std::vector<std::string> failures(std::size(modes));
    for (std::size_t c = 0; c < std::size(modes); ++c) {
        clients.emplace_back([&, c] {
            std::string mode = modes[c];
            for (int i = 0; i < 5; ++i) {
                SoapAnswer answer = Call(Port(), mode, Sentences.at(mode.substr(0, 2)));
                if (answer.Result != expected[mode])
                    failures[c] = mode + ": " + answer.Result + answer.FaultString;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    // All slots still empty means every call of every client matched.
    EXPECT_EQ(failures, std::vector<std::string>(std::size(modes)));
}

TEST_F(ApertiumService, AFailedTranslationLeavesTheModeUsable)
{
    // A service that allows no time at all makes the translation fail and
    // its pipeline stop; the next call through the shared translator starts it again.
    ExpectLikeColdApertium("es_en", Sentences.at("es"));
    ServiceLimits hurried;
    // 1 ms for a 20005-character text leaves the translation no time to finish.
    hurried.TranslateTimeout = 1ms;
    {
        // Shares Translator with the suite's service, and is destroyed at the end of the block,
        // before the last check.
        RunningService impatient(Translator, hurried);
        SoapAnswer answer = Call(impatient.Port(), "es_en", std::string(20000, 'a') + " casa");
        EXPECT_EQ(answer.FaultCode, "SOAP-ENV:Server");
        EXPECT_EQ(answer.FaultString, "Translation timed out");
    }
    ExpectLikeColdApertium("es_en", Sentences.at("es"));
}

TEST(ApertiumNotInstalled, NamesThePackageToInstall)
{
    // The process id keeps parallel runs apart; the directory holds an empty modes folder and
    // nothing else.
    std::filesystem::path empty = std::filesystem::temp_directory_path() /
                                  ("babelfish-empty-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty / "modes");
    struct SetupCase {
        ApertiumSetup Setup;
        const char* Mode;
        const char* Fault;
    };
    // Programs in /usr/bin but an empty data directory: each mode's fault must name its own
    // package.
    const SetupCase cases[] = {
        {{"/usr/bin", empty.string()}, "en_es", "Translator not installed: install apertium-eng-spa"},
        {{"/usr/bin", empty.string()}, "it_fr", "Translator not installed: install apertium-spa-ita"},
        {{"/usr/bin", empty.string()}, "pt_en", "Translator not installed: install apertium-es-pt"},
        {{"/usr/bin", empty.string()}, "fr_es", "Translator not installed: install apertium-fr-es"},
    };
    for (const SetupCase& c : cases) {
        // A fresh translator per case, so no pipeline from an earlier case is reused.
        RunningService service(std::make_shared<ApertiumTranslator>(c.Setup));
        SoapAnswer answer = Call(service.Port(), c.Mode, "text");
        EXPECT_EQ(answer.FaultCode, "SOAP-ENV:Server") << c.Mode;
        EXPECT_EQ(answer.FaultString, c.Fault) << c.Mode;
    }
    // Only where the eng-spa data is installed can missing programs be told apart from missing
    // data.
    if (MissingApertium(std::array<std::string_view, 1>{"eng-spa"}).empty()) {
        // The data is there, the programs are not.
        RunningService noPrograms(
            std::make_shared<ApertiumTranslator>(ApertiumSetup{empty.string(), "/usr/share/apertium"}));
        EXPECT_EQ(Call(noPrograms.Port(), "en_es", "text").FaultString, "Translator not installed: install apertium");
    }
    // EXPECT failures do not stop the test, so the directory is always removed here.
    std::filesystem::remove_all(empty);
}

} // namespace
} // namespace parlandor::babelfish::test
