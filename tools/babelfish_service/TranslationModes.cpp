/*
 * Maps each client translation mode to the Apertium modes that carry it out, using two fixed
 * tables searched linearly by exact, case-sensitive name. A client mode's route lists up to two
 * Apertium modes applied in turn. Each of those names an entry in the mode table, which gives the
 * package holding its data.
 */
#include "babelfish_service/TranslationModes.h"

#include <algorithm>
#include <array>

namespace parlandor::babelfish {
namespace {

constexpr std::array<ApertiumMode, 8> Modes{{
    {"eng-spa", "apertium-eng-spa"},
    {"spa-eng", "apertium-eng-spa"},
    {"fr-es", "apertium-fr-es"},
    {"es-fr", "apertium-fr-es"},
    {"spa-ita", "apertium-spa-ita"},
    {"ita-spa", "apertium-spa-ita"},
    {"es-pt", "apertium-es-pt"},
    {"pt-es", "apertium-es-pt"},
}};

// Hops has room for two Apertium mode names, but only the first HopCount are meaningful; a count
// of 0 marks a mode the client offers that Apertium cannot translate.
struct Route {
    std::string_view Mode;
    std::array<std::string_view, 2> Hops;
    std::size_t HopCount;
};

constexpr std::array<Route, 22> Routes{{
    {"en_fr", {"eng-spa", "es-fr"}, 2},
    {"en_es", {"eng-spa"}, 1},
    {"en_de", {}, 0},
    {"en_it", {"eng-spa", "spa-ita"}, 2},
    {"en_pt", {"eng-spa", "es-pt"}, 2},
    {"en_nl", {}, 0},
    {"fr_en", {"fr-es", "spa-eng"}, 2},
    {"fr_es", {"fr-es"}, 1},
    {"fr_de", {}, 0},
    {"fr_it", {"fr-es", "spa-ita"}, 2},
    {"fr_pt", {"fr-es", "es-pt"}, 2},
    {"fr_nl", {}, 0},
    {"es_en", {"spa-eng"}, 1},
    {"es_fr", {"es-fr"}, 1},
    {"de_en", {}, 0},
    {"de_fr", {}, 0},
    {"it_en", {"ita-spa", "spa-eng"}, 2},
    {"it_fr", {"ita-spa", "es-fr"}, 2},
    {"pt_en", {"pt-es", "spa-eng"}, 2},
    {"pt_fr", {"pt-es", "es-fr"}, 2},
    {"nl_en", {}, 0},
    {"nl_fr", {}, 0},
}};

const Route* FindRoute(std::string_view mode)
{
    auto it = std::find_if(Routes.begin(), Routes.end(),
                           [mode](const Route& route) { return route.Mode == mode; });
    return it == Routes.end() ? nullptr : &*it;
}

} // namespace

std::span<const ApertiumMode> ApertiumModes() { return Modes; }

bool IsClientMode(std::string_view mode) { return FindRoute(mode) != nullptr; }

std::span<const std::string_view> ApertiumRoute(std::string_view mode)
{
    const Route* route = FindRoute(mode);
    if (route == nullptr)
        return {};
    // For "it_fr" this gives {"ita-spa", "es-fr"}; for "de_en" it gives an empty span, just as an
    // unknown mode does.
    return std::span<const std::string_view>(route->Hops.data(), route->HopCount);
}

std::string_view PackageOf(std::string_view apertiumMode)
{
    auto it = std::find_if(Modes.begin(), Modes.end(),
                           [apertiumMode](const ApertiumMode& m) { return m.Name == apertiumMode; });
    // Both directions of a pair share a package, so "spa-eng" and "eng-spa" both give
    // "apertium-eng-spa".
    return it == Modes.end() ? std::string_view{} : it->Package;
}

} // namespace parlandor::babelfish
