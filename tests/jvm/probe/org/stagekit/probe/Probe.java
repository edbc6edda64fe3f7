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
    public static int codePoints(String s) { return s.codePointCount(0, s.length()); }
    public static String panda() { return "panda \uD83D\uDC3C"; }
    public static String loneSurrogate() { return "a\uD83Db"; }
    public static String withNul() { return "a\u0000b"; }
    public static void record(String s, int n) { last = s + "#" + n; }
    public static String last() { return last; }
    public static Object something() { return new Object(); }
    public static void fail() { throw new IllegalStateException("probe failure"); }
    public static int failInt() { throw new IllegalStateException("probe failure"); }
}
