/* A stand-in for vexhollow.exe, used only by make test-windows while the Windows game
   cannot be linked: it lets the zip and the installer be made and tried. Never shipped. */
#include <stdio.h>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    printf("vexhollow stand-in (a test fixture, not the game)\n");
    return 0;
}
