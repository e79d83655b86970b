// Every picture, font and sound, carried in the executable as byte arrays.
// The build turns each file of assets/ into a pair: NAME (the bytes) and NAME_len.
#pragma once

#define VX_RESOURCE(name)                     \
    extern "C" const unsigned char name[]; \
    extern "C" const int name##_len;

VX_RESOURCE(map01_png)
VX_RESOURCE(map01_hit_png)
VX_RESOURCE(icon_png)
VX_RESOURCE(rex_png)
VX_RESOURCE(osric_png)
VX_RESOURCE(zombie_png)
VX_RESOURCE(head_png)
VX_RESOURCE(power_png)
VX_RESOURCE(blood_png)
VX_RESOURCE(fullheart_small_png)
VX_RESOURCE(__34heart_small_png)
VX_RESOURCE(__24heart_small_png)
VX_RESOURCE(__14heart_small_png)
VX_RESOURCE(emptyheart_small_png)
VX_RESOURCE(chargebarr_png)
VX_RESOURCE(rex_idol_png)
VX_RESOURCE(logo_png)
VX_RESOURCE(patrocinador_jpg)
VX_RESOURCE(marlow_ttf)
VX_RESOURCE(arrows_ttf)
VX_RESOURCE(marlow_low_ogg)
VX_RESOURCE(zombie_1_ogg)
VX_RESOURCE(zombie_2_ogg)
VX_RESOURCE(zombie_3_ogg)
VX_RESOURCE(whip_1_ogg)
VX_RESOURCE(whip_2_ogg)
VX_RESOURCE(whip_3_ogg)
VX_RESOURCE(whip_4_ogg)
VX_RESOURCE(whip_5_ogg)
VX_RESOURCE(wakeup_1_ogg)
VX_RESOURCE(wakeup_2_ogg)
VX_RESOURCE(wakeup_3_ogg)
VX_RESOURCE(bite_ogg)
VX_RESOURCE(special_whip_ogg)
VX_RESOURCE(zelko_scream_ogg)
VX_RESOURCE(dravik_scream_ogg)

#undef VX_RESOURCE

// Opens an embedded pair as a read-only SDL stream (the caller owns it).
#define VX_RW(name) SDL_RWFromConstMem(name, name##_len)
