#pragma once

namespace widgets {

// Gives every ListCombo an accessible form that keeps its label as its name whatever is
// chosen (the choice is its value), and whose items can be chosen by their "Press" action.
// Installed once, by the first ListCombo built.
void installComboAccessibility();

}  // namespace widgets
