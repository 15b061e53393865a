#pragma once
// The client's translation modes and how Apertium serves them. Apertium's
// mode names mix two- and three-letter codes; pairs without direct data go
// through Spanish.
#include <span>
#include <string_view>

namespace parlandor::babelfish {

struct ApertiumMode {
    std::string_view Name;     // as apertium knows it, e.g. "eng-spa"
    std::string_view Package;  // the Debian package that carries its data
};

// The eight Apertium modes the routes use.
std::span<const ApertiumMode> ApertiumModes();

// True for the 22 modes the client offers (en_fr, fr_de, nl_en, ...).
bool IsClientMode(std::string_view mode);

// The Apertium modes that translate a client mode, in order; empty when
// Apertium has no data for it (German, Dutch) or the mode is unknown.
std::span<const std::string_view> ApertiumRoute(std::string_view mode);

// The Debian package of an Apertium mode, empty for an unknown mode.
std::string_view PackageOf(std::string_view apertiumMode);

} // namespace parlandor::babelfish
