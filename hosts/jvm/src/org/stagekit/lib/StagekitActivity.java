package org.stagekit.lib;

/** The engine's activity: the full-screen advertisement request. */
public class StagekitActivity {
    public static void showInterstitialAd() { HostCalls.record("org/stagekit/lib/StagekitActivity", "showInterstitialAd"); }
}
