#pragma once

// value in base 2 to 16 into result (33 bytes hold every case), digits from "0123456789abcdef"; a
// minus sign only in base 10; any other base gives the empty text. Returns result.
char* Itoa(int value, char* result, int base);
