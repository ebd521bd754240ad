/*
 * Holds the table that ties each ColorSet member to its preference label name and caption. Reads
 * and writes the whole set as one binary settings value, copied raw, so the stored bytes follow
 * the packed struct's member order.
 */
#include "colorset.h"

#include "settings.h"
#include "settingskey.h"

#include <cstring>

// There is one entry per member, in the struct's own order.
const std::array<ColorSlot, 26> ColorSlots = {{
    {&ColorSet::MapColor, "MapColor", "Map coastlines"},
    {&ColorSet::GridColor, "GridColor", "Grid"},
    {&ColorSet::IlsColor, "IlsColor", "ILS"},
    {&ColorSet::VorColor, "VorColor", "VOR"},
    {&ColorSet::AptZoneColor, "AptZoneColor", "Airport zones"},
    {&ColorSet::AtisColor, "AtisColor", "Atis"},
    {&ColorSet::ImColor, "ImColor", "Inner marker"},
    {&ColorSet::MmColor, "MmColor", "Middle marker"},
    {&ColorSet::OmColor, "OmColor", "Outer marker"},
    {&ColorSet::FixesColor, "FixesColor", "Fixes"},
    {&ColorSet::CentersColor, "CentersColor", "Control centers"},
    {&ColorSet::GridTextColor, "GridTextColor", "Grid text"},
    {&ColorSet::VorTextColor, "VorTextColor", "VOR text"},
    {&ColorSet::IlsTextColor, "IlsTextColor", "ILS text"},
    {&ColorSet::AtisTextColor, "AtisTextColor", "Atis text"},
    {&ColorSet::CentersTextColor, "CentersTextColor", "Control centers text"},
    {&ColorSet::FixesTextColor, "FixesTextColor", "Fixes text"},
    {&ColorSet::MapBackGroundColor, "MapBackGroundColor", "Map background"},
    {&ColorSet::NdbColor, "NdbColor", "NDB"},
    {&ColorSet::NdbTextColor, "NdbTextColor", "NDB text"},
    {&ColorSet::AirportTextColor, "AirportTextColor", "Airports text"},
    {&ColorSet::FlightPathColor, "FlightPathColor", "Flight Path"},
    {&ColorSet::FlightPlanTextColor, "FlightPlanTextColor", "Flight Plan text"},
    {&ColorSet::EarthColor, "EarthColor", "Earth shape"},
    {&ColorSet::VawyColor, "VawyColor", "Victor airways"},
    {&ColorSet::JRoutesColor, "JRoutesColor", "J-Routes"},
}};

bool ReadColorSet(krv::Settings& settings, ColorSet& out) {
    const auto bytes = settings.readBinary(krv::SettingsKey, "Colors");
    // A value of any other length, for example 100 bytes, is rejected whole rather than partly
    // copied.
    if (!bytes || bytes->size() != sizeof(ColorSet)) return false;
    // The bytes land in host byte order over the packed struct.
    std::memcpy(&out, bytes->data(), sizeof(ColorSet));
    return true;
}

ColorSet ReadColorsOrDefault(krv::Settings& settings) {
    // Starting from the defaults means a failed read, which leaves SET untouched, returns the
    // default set, so the result of ReadColorSet can be ignored.
    ColorSet set = DefaultColorSet;
    ReadColorSet(settings, set);
    return set;
}

bool WriteColorSet(krv::Settings& settings, const ColorSet& set) {
    // The whole 104-byte struct is written, which is exactly the size ReadColorSet accepts.
    return settings.writeBinary(krv::SettingsKey, "Colors", &set, sizeof(ColorSet));
}
