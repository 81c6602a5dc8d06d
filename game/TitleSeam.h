// The title screen between games: returns 13 (Enter: play) or 27 (Esc: quit).
#pragma once

char TitleScreen();
