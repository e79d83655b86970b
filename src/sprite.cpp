#include "sprite.h"

void sprite_init(Sprite*, int, int, int, int, int, const unsigned char*, int) {}
void sprite_gen_rotation(Sprite*) {}
void sprite_rotated_rect(const Sprite*, int, int, int, SDL_Rect*) {}
