/* The sheet packer's own empty pack: it rotates every sheet itself. */
const unsigned char vx_rotated_sheets[1] = {0};
const int vx_rotated_sheets_len = 0;
