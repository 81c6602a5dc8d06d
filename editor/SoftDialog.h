// SoftDialog: the Soft filter's dialog below the zoom window: the weight
// curve, the buttons that step the base, and the application with its
// progress bar.
//
// Invariants: the dialog draws only in the box x 0 to ZoomW, y ZoomH to
// H - 1, which it clears on leaving; the filter is applied with the
// normaliser of the parameters it shows.
#pragma once

// Runs the dialog; Enter or "Ok." applies the filter, Esc leaves the
// picture as it was. Takes no undo copy itself.
void SoftDialog();
