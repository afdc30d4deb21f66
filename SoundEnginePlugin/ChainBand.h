#pragma once
// One band as the band chain keeps it, by its kind: the section it runs at
// rest and the one it runs while it moves, in the kind's precision, and the
// design a change hands it.

#include <cstddef>
#include <tuple>
#include <utility>

#include "SoundEnginePlugin/BandKinds.h"
#include "SoundEnginePlugin/MovingSection.h"
#include "SoundEnginePlugin/Section.h"

namespace quorbel {

template <BandKind Kind>
struct KindTypes;

template <>
struct KindTypes<BandKind::Butterworth> {
    using Value = double;
    using Rest = ButterworthSection;
};

template <>
struct KindTypes<BandKind::Peaking> {
    using Value = float;
    using Rest = BellSection;
};

template <BandKind Kind>
struct ChainBand {
    static constexpr BandKind kKind = Kind;
    using Value = typename KindTypes<Kind>::Value;
    using Rest = typename KindTypes<Kind>::Rest;

    Rest rest;
    // A Butterworth band's bias stays in its memory at rest, flipped once a
    // sample while it moves too.
    MovingSection<Value> moving;
};

template <std::size_t... Band>
std::tuple<ChainBand<kBandKinds[Band]>...> chainBandsFor(std::index_sequence<Band...>);
template <std::size_t... Band>
std::tuple<typename ChainBand<kBandKinds[Band]>::Rest...> restingSectionsFor(std::index_sequence<Band...>);

// Every band of the table, in its order.
using ChainBands = decltype(chainBandsFor(std::make_index_sequence<kBandCount>{}));
// And the sections they run at rest, as the loops hold them.
using RestingSections = decltype(restingSectionsFor(std::make_index_sequence<kBandCount>{}));

// visit(std::get<band>(bands)) for a band known only when running.
template <class Bands, class Visit, std::size_t... Band>
void visitBandOf(Bands& bands, int band, Visit& visit, std::index_sequence<Band...>)
{
    ((band == static_cast<int>(Band) ? visit(std::get<Band>(bands)) : void()), ...);
}
template <class Bands, class Visit>
void visitBand(Bands& bands, int band, Visit&& visit)
{
    visitBandOf(bands, band, visit, std::make_index_sequence<kBandCount>{});
}

}  // namespace quorbel
