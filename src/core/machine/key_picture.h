// The machine's keyboard as its picture shows it: the desktop's Tasztatúra dialog and
// the page's on-screen keyboard. Each key has its label (the shifted meaning above the
// plain one), its name as keyboard_key_named() knows it, and its place in dialog units:
// a key is 27 by 22, the picture 424 by 95. The machine's space bar has no place in
// the picture; the page's keyboard adds one below it.
#pragma once

#include <array>
#include <string_view>

struct PictureKey {
    int id;  // the key's number in the dialog
    std::string_view label;
    std::string_view name;
    int x, y;
};

inline constexpr int kPictureKeyWidth = 27;
inline constexpr int kPictureKeyHeight = 22;
inline constexpr int kPictureWidth = 424;
inline constexpr int kPictureHeight = 95;

// clang-format off
inline constexpr std::array<PictureKey, 58> kKeyPicture = {{
    {1002, "!\n1", "1", 20, 7},         {1014, "\"\n2", "2", 47, 7},      {1015, "#\n3", "3", 74, 7},
    {1016, "$\n4", "4", 101, 7},        {1017, "%\n5", "5", 128, 7},      {1018, "&\n6", "6", 155, 7},
    {1019, "'\n7", "7", 183, 7},        {1020, "(\n8", "8", 211, 7},      {1021, ")\n9", "9", 238, 7},
    {1022, " \n0", "0", 265, 7},        {1023, "*\n:", ":", 293, 7},      {1024, "ALT\n", "ALT", 321, 7},
    {1025, "BELL\nfel", "fel", 349, 7}, {1026, "TAB\nle", "le", 376, 7},  {1012, "F1", "F1", 7, 29},
    {1027, "Q", "Q", 34, 29},           {1028, "W", "W", 60, 29},         {1029, "E", "E", 87, 29},
    {1030, "R", "R", 115, 29},          {1031, "T", "T", 142, 29},        {1032, "Y", "Y", 169, 29},
    {1033, "U", "U", 197, 29},          {1034, "I", "I", 225, 29},        {1035, "O", "O", 253, 29},
    {1036, "P", "P", 280, 29},          {1037, "Ö", "Ö", 307, 29},        {1038, "Ó", "Ó", 335, 29},
    {1039, "INS\nbal", "bal", 363, 29}, {1040, "DEL\njobb", "jobb", 389, 29}, {1013, "F2", "F2", 7, 51},
    {1041, "A", "A", 35, 51},           {1042, "S", "S", 61, 51},         {1043, "D", "D", 89, 51},
    {1044, "F", "F", 117, 51},          {1045, "G", "G", 143, 51},        {1046, "H", "H", 171, 51},
    {1047, "J", "J", 199, 51},          {1048, "K", "K", 227, 51},        {1049, "L", "L", 255, 51},
    {1050, "Ü", "Ü", 281, 51},          {1051, "^", "^", 309, 51},        {1052, "-\n=", "=", 335, 51},
    {1053, "+\n;", ";", 362, 51},       {1054, "CR", "CR", 390, 51},      {1055, "SH", "SH", 17, 73},
    {1056, "Z", "Z", 45, 73},           {1057, "X", "X", 71, 73},         {1058, "C", "C", 99, 73},
    {1059, "V", "V", 127, 73},          {1060, "B", "B", 153, 73},        {1061, "N", "N", 181, 73},
    {1062, "M", "M", 209, 73},          {1063, "Á", "Á", 237, 73},        {1064, "É", "É", 265, 73},
    {1065, "<\n,", ",", 291, 73},       {1066, ">\n.", ".", 319, 73},     {1067, "/\n?", "?", 345, 73},
    {1068, "SH", "SH", 371, 73},
}};
// clang-format on
