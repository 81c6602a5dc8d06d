// Pages: the flip of the two play pages.
#include "Pages.h"

#include "GameState.h"
#include "Planor.h"

void FlipPages() {
    const Word shown = PageFlag ? PAGE_A_ROW : PAGE_B_ROW;
    const Word drawn = PageFlag ? PAGE_B_ROW : PAGE_A_ROW;
    x_set_visible_start_addr(0, shown);
    x_set_activ_start_addr(0, drawn);
    x_fill_lines(drawn, Word(drawn + PAGE_CLEAR_ROWS), 0);
    x_set_clip_rect(0, 0, SCREEN_W - 1, SCREEN_H - 1);
    PageFlag = !PageFlag;
}
