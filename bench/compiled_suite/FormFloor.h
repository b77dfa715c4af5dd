// Yardsticks for the compiled suite: fib, loops and arrays at the least their
// compiled form can cost (see FormFloor.cpp). Each returns what the
// workload of the same name returns.
#pragma once

double FibFormFloor(int n);
double LoopsFormFloor(int n);
double ArraysFormFloor(int n);
