package org.stagekit.probe;

/** Static methods of every shape the JNI host bridge converts, for its in-process tests. */
public class Probe {
    private static String last = "";

    public static int add(int a, int b) { return a + b; }
    public static long twice(long v) { return v * 2; }
    public static boolean not(boolean b) { return !b; }
    public static float halfF(float v) { return v / 2; }
    public static double halfD(double v) { return v / 2; }
    public static String echo(String s) { return s == null ? "null" : "<" + s + ">"; }
    public static void record(String s, int n) { last = s + "#" + n; }
    public static String last() { return last; }
    public static Object something() { return new Object(); }
    public static void fail() { throw new IllegalStateException("probe failure"); }
    public static int failInt() { throw new IllegalStateException("probe failure"); }
}
