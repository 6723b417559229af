/*
 * Checks the rules of the service and command registries, partly at compile time and partly at run
 * time. The static assertions fix which callables a service key accepts and what type a lookup
 * gives back. Tests that need a registry build a fresh one, alone or through a fake workspace
 * whose base supplies commands() and services(). Command tests go through that workspace because a
 * command may depend on a service provided there, and its enabled rule reads the workspace's
 * state.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "registry/CommandRegistry.h"
#include "registry/ServiceKeys.h"
#include "registry/WorkspaceApi.h"

namespace korva {
namespace {

// A workspace without elements of its own, enough for the registries' rules.
class FakeWorkspace final : public Workspace {
public:
    bool hasElements() const override { return elements; }
    OpenElements openElements() const override { return OpenElements::none(); }
    int32_t currentElementIndex() const override { return -1; }
    TElement* currentElement() const override { return nullptr; }
    const TElementCommandStates& commandStates() const override { return states; }
    bool displayShowsClassified() const override { return false; }
    void refresh(bool) override { ++refreshes; }
    void openFiles(const std::vector<platform::NativePath>& names) override { opened = names; }
    void openElementList(const std::vector<platform::NativePath>&, bool, int32_t, bool) override {}
    void setCurrentElementIndex(int32_t) override {}
    TElement* addElement(std::unique_ptr<TElement>&) override { return nullptr; }
    bool removeElement(int32_t, std::unique_ptr<TElement>&) override { return false; }

    // Starts false and is flipped by a test, so that an enabled rule reading hasElements changes
    // its answer between two triggers of one command.
    bool elements = false;
    TElementCommandStates states;
    int32_t refreshes = 0;
    std::vector<platform::NativePath> opened;
};

// Whether `provide` accepts a callable of type F for the key: false must mean "does not
// compile" at a call site.
template <class Key, class F>
concept Providable = requires(ServiceRegistry& registry, Key key, F f) {
    // The call is only checked for validity and never run. The concept turns false just when
    // provide's declaration or constraints reject F; an error inside its body would not count, so
    // the check on F has to stay in the signature.
    registry.provide(key, f);
};

using OpenFilesKey = std::remove_cv_t<decltype(service::kOpenFiles)>;
static_assert(Providable<OpenFilesKey, void (*)(const std::vector<platform::NativePath>&)>);
// File names are paths, not text: a list of strings is not taken for them.
static_assert(!Providable<OpenFilesKey, void (*)(const std::vector<std::string>&)>);
static_assert(!Providable<OpenFilesKey, void (*)(int)>);
static_assert(!Providable<OpenFilesKey, void (*)()>);
static_assert(!Providable<OpenFilesKey, void (*)(std::vector<int>)>);
// What find gives is the key's signature: it cannot be taken as another.
static_assert(
    std::is_same_v<decltype(std::declval<const ServiceRegistry&>().find(service::kSaveElementAs)),
                   std::function<int32_t(int32_t, bool)>>);
// One std::function converts to another when the stored callable accepts the new arguments. An
// int32_t does not turn into a vector of paths by itself, since the vector constructor taking a
// size is explicit.
static_assert(!std::is_convertible_v<
              decltype(std::declval<const ServiceRegistry&>().find(service::kOpenFiles)),
              std::function<void(int32_t)>>);

TEST(ServiceRegistryTest, AServiceIsFoundByItsKeyUntilItIsWithdrawn) {
    ServiceRegistry services;
    int32_t changes = 0;
    services.setChangeListener([&changes] { ++changes; });
    EXPECT_FALSE(services.has(service::kOpenFiles));
    EXPECT_FALSE(services.find(service::kOpenFiles));

    std::vector<platform::NativePath> seen;
    services.provide(service::kOpenFiles,
                     [&seen](const std::vector<platform::NativePath>& names) { seen = names; });
    // Stops the test when the service is missing: calling an empty std::function throws
    // std::bad_function_call.
    ASSERT_TRUE(services.has(service::kOpenFiles));
    const std::vector<platform::NativePath> names{platform::NativePath("a.K4e"),
                                                  platform::NativePath("b.K4e")};
    services.find(service::kOpenFiles)(names);
    EXPECT_EQ(seen, names);
    services.provide(service::kSaveElementAs,
                     [](int32_t index, bool master) { return master ? -index : index; });
    // With master true, 3 comes back as -3, so both arguments and the return value pass through
    // the stored function.
    EXPECT_EQ(services.find(service::kSaveElementAs)(3, true), -3);

    // An empty function withdraws, as withdraw does; withdrawing nothing tells nobody.
    services.provide(service::kOpenFiles, {});
    EXPECT_FALSE(services.has(service::kOpenFiles));
    services.withdraw(service::kSaveElementAs);
    EXPECT_FALSE(services.has(service::kSaveElementAs));
    services.withdraw(service::kSaveElementAs);
    // Two provides, one provide of an empty function and one effective withdraw make 4; the
    // repeated withdraw adds none.
    EXPECT_EQ(changes, 4);
}

TEST(ServiceRegistryTest, TwoKeysOfOneIdWithOtherSignaturesFindNothingRatherThanCallWrongly) {
    ServiceRegistry services;
    constexpr ServiceKey<int32_t(int32_t)> twice{"test.twice"};
    // Shares only the id text with the key above. The stored function takes and returns an
    // int32_t, so handing it out as void() would call it through the wrong type; find gives an
    // empty function instead.
    constexpr ServiceKey<void()> clash{"test.twice"};
    services.provide(twice, [](int32_t v) { return 2 * v; });
    EXPECT_EQ(services.find(twice)(21), 42);
    EXPECT_FALSE(services.find(clash));
    EXPECT_FALSE(services.has(clash));
}

TEST(ServiceKeysTest, EveryKeyIsListedOnceWithAKnownProvider) {
    // The names an entry may give as its provider. A new provider name has to be added here too,
    // or its entries fail the test.
    const std::set<std::string_view> parts{"shell",     "sync",      "setup", "assessment",
                                           "reporting", "filtering", "update"};
    std::set<std::string_view> ids;
    for (const ServiceProvider& entry : kServiceProviders) {
        EXPECT_FALSE(entry.id.empty());
        EXPECT_TRUE(ids.insert(entry.id).second) << "listed twice: " << entry.id;
        EXPECT_TRUE(parts.count(entry.provider)) << entry.id << " by " << entry.provider;
    }
}

TEST(CommandRegistryTest, ACommandWhoseServiceNobodyProvidesSaysSoInItsHint) {
    FakeWorkspace workspace;
    CommandRegistry& commands = workspace.commands();
    constexpr ServiceKey<void(int32_t)> kWork{"test.work"};
    // This command has a handler and lacks only its service, so the refusals below come from the
    // service alone.
    commands.add({.id = "test.waiting",
                  .caption = "Show &Changes I've Made",
                  .hint = "Own hint",
                  .handler = [] {},
                  .service = kWork});
    commands.add(
        {.id = "test.ready", .caption = "&Ready", .hint = "Runs at once", .handler = [] {}});
    commands.add({.id = "test.unhandled", .caption = "&Unhandled"});

    EXPECT_EQ(commands.hintOf("test.waiting"),
              "Show Changes I've Made: not available in this version of KORVA yet");
    EXPECT_FALSE(commands.isAvailable("test.waiting"));
    EXPECT_FALSE(commands.trigger("test.waiting"));
    EXPECT_FALSE(commands.isCarriedOut("test.unhandled"));
    EXPECT_EQ(commands.hintOf("test.ready"), "Runs at once");
    EXPECT_EQ(commands.hintOf("no.such.command"), "");

    // The service is asked for by its key, signature and all: one of another signature under
    // the same id does not carry the command out.
    workspace.services().provide(ServiceKey<void()>{"test.work"}, [] {});
    EXPECT_FALSE(commands.isCarriedOut("test.waiting"));
    workspace.services().provide(kWork, [](int32_t) {});
    EXPECT_TRUE(commands.isCarriedOut("test.waiting"));
    // The hint is worked out when asked for, so the command's own text returns once the service is
    // there, without registering the command again.
    EXPECT_EQ(commands.hintOf("test.waiting"), "Own hint");
    // A string is no service key: `.service = "test.work"` does not compile.
    static_assert(!std::is_convertible_v<const char*, CommandService>);
}

TEST(CommandRegistryTest, AnIdIsRegisteredOnceAndASecondRegistrationIsRefused) {
    FakeWorkspace workspace;
    CommandRegistry& commands = workspace.commands();
    int32_t first = 0;
    ASSERT_TRUE(commands.add({.id = "test.twice",
                              .caption = "&First",
                              .enabled = [](const Workspace&) { return true; },
                              .handler = [&first] { ++first; }}));
    // A second registration of the id: a rule, a handler or both, from another place.
    const Command second{.id = "test.twice",
                         .caption = "&Second",
                         .enabled = [](const Workspace&) { return false; },
                         .handler = [] {}};
#ifdef NDEBUG
    // With NDEBUG the refusal is a false result; in other builds it is a std::logic_error.
    EXPECT_FALSE(commands.add(second));
#else
    EXPECT_THROW(commands.add(second), std::logic_error);
#endif
    // The first registration stands as it was.
    EXPECT_EQ(commands.find("test.twice")->caption, "&First");
    // The second registration's rule answers false. Had it replaced the first one, trigger would
    // return false here and first would stay 0.
    EXPECT_TRUE(commands.trigger("test.twice"));
    EXPECT_EQ(first, 1);
    // Once taken away, the id may be registered again; a caption may change without that.
    commands.remove("test.twice");
    EXPECT_TRUE(commands.add({.id = "test.twice", .caption = "&Again"}));
    EXPECT_TRUE(commands.setCaption("test.twice", "&Renamed"));
    EXPECT_EQ(commands.find("test.twice")->caption, "&Renamed");
    EXPECT_FALSE(commands.setCaption("no.such.command", "&None"));
}

TEST(CommandRegistryTest, PlainCaptionDropsAcceleratorsAndKeepsDoubledAmpersands) {
    // A single ampersand is dropped and a doubled one becomes one, so "Save && &Close" gives "Save
    // & Close". The space at the end of the third caption is cut off, and a lone ampersand leaves
    // an empty text.
    const struct {
        const char* caption;
        const char* plain;
    } cases[] = {
        {"&Save Element", "Save Element"},
        {"Save && &Close", "Save & Close"},
        {"&Keyboard Help ", "Keyboard Help"},
        {"", ""},
        {"&", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plainCaption(c.caption), c.plain) << c.caption;
}

TEST(CommandRegistryTest, RulesReadTheWorkspaceThroughItsInterface) {
    FakeWorkspace workspace;
    int32_t runs = 0;
    workspace.commands().add({.id = "test.element",
                              .caption = "&Element",
                              .enabled = [](const Workspace& w) { return w.hasElements(); },
                              .handler = [&runs] { ++runs; }});
    // The rule is asked at each trigger, not once at registration. The refused trigger must not
    // reach the handler, which is why runs ends at 1.
    EXPECT_FALSE(workspace.commands().trigger("test.element"));
    workspace.elements = true;
    EXPECT_TRUE(workspace.commands().trigger("test.element"));
    EXPECT_EQ(runs, 1);
}

TEST(CommandRegistryTest, ReportCommandsMapToKindAndDestinationAndBack) {
    for (int32_t kind = kFirstReportKind; kind <= kLastReportKind; ++kind) {
        for (const int32_t destination : {kReportToPrinter, kReportToFile}) {
            const std::string_view id = reportCommandId(kind, destination);
            ASSERT_FALSE(id.empty());
            // Starts at a kind that has no command, so a lookup that answers true without writing
            // k fails the comparison below.
            int32_t k = 0;
            int32_t d = -1;
            ASSERT_TRUE(reportCommandOf(id, k, d)) << id;
            EXPECT_EQ(k, kind);
            EXPECT_EQ(d, destination);
        }
    }
    // Kinds 0 and 6 have no command. They are written as numbers, so extending the range to 6
    // makes the check below contradict the loop above, and its bound must move too.
    EXPECT_TRUE(reportCommandId(0, kReportToPrinter).empty());
    EXPECT_TRUE(reportCommandId(6, kReportToFile).empty());
}

} // namespace
} // namespace korva
