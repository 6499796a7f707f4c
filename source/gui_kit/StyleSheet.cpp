#include "gui_kit/StyleSheet.h"

StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;
