"""Independent reference implementation of the closed-form impedance functions,
the pile interaction factors, the single-pile head impedances and the modified
Bessel functions, used to generate and check the values pinned in the C++ tests."""
