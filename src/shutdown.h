#pragma once
// The program's end after the control loop: every singleton closed in a
// fixed order, the I/O failure screen when a data read failed, and the
// tracer's final listing. Returns main's status, 0.
int main_shutdown();
