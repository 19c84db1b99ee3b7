<?xml version="1.0" encoding="UTF-8"?>
<!-- Captions of the report stylesheets, language "en". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:variable name="t-period">Period:</xsl:variable>
  <xsl:variable name="t-pushpins">User objects</xsl:variable>
  <xsl:variable name="t-category">Category</xsl:variable>
  <xsl:variable name="t-pushpin-name">Name</xsl:variable>
  <xsl:variable name="t-comment">Comment</xsl:variable>
  <xsl:variable name="t-latitude">Latitude</xsl:variable>
  <xsl:variable name="t-longitude">Longitude</xsl:variable>
  <xsl:variable name="t-no-pushpins">No user objects.</xsl:variable>
  <xsl:variable name="t-none">No events in the period.</xsl:variable>
  <xsl:variable name="t-in">In</xsl:variable>
  <xsl:variable name="t-out">Out</xsl:variable>
  <xsl:variable name="t-object">Vehicle</xsl:variable>
  <xsl:variable name="t-driver">Driver</xsl:variable>
  <xsl:variable name="t-distance">Distance [km]</xsl:variable>
  <xsl:variable name="t-working-time">Working time</xsl:variable>
  <xsl:variable name="t-fillings">Fillings [l]</xsl:variable>
  <xsl:variable name="t-emptings">Drains [l]</xsl:variable>
  <xsl:variable name="t-start-fuel">Fuel at start [l]</xsl:variable>
  <xsl:variable name="t-stop-fuel">Fuel at end [l]</xsl:variable>
  <xsl:variable name="t-fuel-usage">Fuel usage [l]</xsl:variable>
  <xsl:variable name="t-avg-usage">Average usage [l/100 km]</xsl:variable>
  <xsl:variable name="t-total">Total</xsl:variable>
  <xsl:variable name="t-input-distance">Distance with input</xsl:variable>
  <xsl:variable name="t-input-time">Time with input</xsl:variable>
  <xsl:variable name="t-inputs">Inputs</xsl:variable>
  <xsl:variable name="t-input">Input</xsl:variable>
  <xsl:variable name="t-general">Summary report</xsl:variable>
  <xsl:variable name="t-general-note-with">Fuel usage includes drains.</xsl:variable>
  <xsl:variable name="t-general-note-without">Fuel usage without drains.</xsl:variable>
  <xsl:variable name="t-drivers">Drivers report</xsl:variable>
  <xsl:variable name="t-days-full">Daily distances - full report</xsl:variable>
  <xsl:variable name="t-days-basic">Daily distances</xsl:variable>
  <xsl:variable name="t-date">Date</xsl:variable>
  <xsl:variable name="t-start">Start</xsl:variable>
  <xsl:variable name="t-stop">Stop</xsl:variable>
  <xsl:variable name="t-private-distance">Private distance [km]</xsl:variable>
  <xsl:variable name="t-out-distance">Out of route [km]</xsl:variable>
  <xsl:variable name="t-start-pos">Start position</xsl:variable>
  <xsl:variable name="t-stop-pos">Stop position</xsl:variable>
  <xsl:variable name="t-fill">Fillings</xsl:variable>
  <xsl:variable name="t-time">Time</xsl:variable>
  <xsl:variable name="t-place">Place</xsl:variable>
  <xsl:variable name="t-filling">Filling [l]</xsl:variable>
  <xsl:variable name="t-empting">Drain [l]</xsl:variable>
  <xsl:variable name="t-vehicles">Vehicles</xsl:variable>
  <xsl:variable name="t-hardware">Hardware</xsl:variable>
  <xsl:variable name="t-serial">Serial number</xsl:variable>
  <xsl:variable name="t-version">Version</xsl:variable>
  <xsl:variable name="t-speed">Speed warnings</xsl:variable>
  <xsl:variable name="t-speed-col">Speed [km/h]</xsl:variable>
  <xsl:variable name="t-points">Destination points</xsl:variable>
  <xsl:variable name="t-point">Point</xsl:variable>
  <xsl:variable name="t-direction">In/out</xsl:variable>
  <xsl:variable name="t-private">Private driving report</xsl:variable>
  <xsl:variable name="t-morning">Private time ends (morning) at</xsl:variable>
  <xsl:variable name="t-evening">Private time begins (evening) at</xsl:variable>
  <xsl:variable name="t-correction">Time correction [h]</xsl:variable>
  <xsl:variable name="t-only-holidays">Only before and after days off</xsl:variable>
  <xsl:variable name="t-holidays">Days off</xsl:variable>
  <xsl:variable name="t-yes">yes</xsl:variable>
  <xsl:variable name="t-no">no</xsl:variable>
  <xsl:variable name="t-p-distance">Private distance [km]</xsl:variable>
  <xsl:variable name="t-p-working">Private working time</xsl:variable>
  <xsl:variable name="t-cars">Vehicles</xsl:variable>
  <xsl:variable name="t-trips">Trip report</xsl:variable>
  <xsl:variable name="t-to-time">Until:</xsl:variable>
  <xsl:variable name="t-to-place">To place:</xsl:variable>
  <xsl:variable name="t-duration">Time</xsl:variable>
  <xsl:variable name="t-trip-distance">Distance</xsl:variable>
  <xsl:variable name="t-avg-speed">Avg. speed</xsl:variable>
  <xsl:variable name="t-trip-filling">Filling</xsl:variable>
  <xsl:variable name="t-trip-empting">Fuel loss</xsl:variable>
  <!-- Default names of the digital inputs 0 to 15. -->
  <xsl:template name="t-input-name">
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n = 0">Attack</xsl:when>
      <xsl:when test="$n = 1">Doors</xsl:when>
      <xsl:when test="$n = 2">Additional input -</xsl:when>
      <xsl:when test="$n = 3">Additional input +</xsl:when>
      <xsl:when test="$n = 4">Power</xsl:when>
      <xsl:when test="$n = 5">Ignition</xsl:when>
      <xsl:when test="$n = 6">Engine</xsl:when>
      <xsl:when test="$n = 7">Kidnapper</xsl:when>
      <xsl:when test="$n = 8">Trailer</xsl:when>
      <xsl:when test="$n = 9">Cargo</xsl:when>
      <xsl:when test="$n = 10">Roaming</xsl:when>
      <xsl:when test="$n = 11">Private driving</xsl:when>
      <xsl:when test="$n = 12">Battery</xsl:when>
      <xsl:when test="$n = 13">Lock</xsl:when>
      <xsl:when test="$n = 14">Channel 1</xsl:when>
      <xsl:when test="$n = 15">Channel 2</xsl:when>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
