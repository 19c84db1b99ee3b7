<?xml version="1.0" encoding="UTF-8"?>
<!--
  Trip report of a history window (TRACE): the rows of its trip grid, stops
  and trips in turn, then the totals and the total stop time. Each ROW holds
  the grid's texts as shown (DRIVER, TO_TIME, PLACE, TIME, DISTANCE, V_AVG,
  FILLINGS, EMPTINGS) and DRIVE 1 for a trip row, 0 for the others.

  The trip rows carry the arrow picture, which the trip grid copies beside
  the report file: it is named without a folder, so it is found there
  whatever the letter case of the language folder it came from.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/TRACE">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-trips"/>
      <xsl:with-param name="content">
        <table>
          <xsl:call-template name="table-attributes"/>
          <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-driver"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-to-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-to-place"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-duration"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-trip-distance"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-avg-speed"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-trip-filling"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-trip-empting"/></xsl:call-template>
          </tr>
          <xsl:apply-templates select="ROW"/>
          <xsl:if test="not(ROW)">
            <xsl:call-template name="none-row"><xsl:with-param name="columns" select="8"/></xsl:call-template>
          </xsl:if>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- A trip row (DRIVE 1) in italics behind the arrow; a stop row with its
       place in bold, as the grid draws them. -->
  <xsl:template match="ROW">
    <tr>
      <xsl:call-template name="stripe"/>
      <td valign="top"><xsl:value-of select="DRIVER"/></td>
      <td valign="top"><i><xsl:value-of select="TO_TIME"/></i></td>
      <td valign="top">
        <xsl:choose>
          <xsl:when test="DRIVE = 1">
            <img src="arrow.gif" width="12" height="12" alt=""/>
            <xsl:text> </xsl:text>
            <i><xsl:value-of select="PLACE"/></i>
          </xsl:when>
          <xsl:otherwise><b><xsl:value-of select="PLACE"/></b></xsl:otherwise>
        </xsl:choose>
      </td>
      <td valign="top"><xsl:value-of select="TIME"/></td>
      <td align="right" valign="top"><xsl:value-of select="DISTANCE"/></td>
      <td align="right" valign="top"><xsl:value-of select="V_AVG"/></td>
      <td align="right" valign="top"><b><xsl:value-of select="FILLINGS"/></b></td>
      <td align="right" valign="top">
        <xsl:choose>
          <xsl:when test="string-length(EMPTINGS) &gt; 0">
            <xsl:attribute name="bgcolor">#FF0000</xsl:attribute>
            <font color="#FFFFFF"><b><xsl:value-of select="EMPTINGS"/></b></font>
          </xsl:when>
          <xsl:otherwise><b><xsl:value-of select="EMPTINGS"/></b></xsl:otherwise>
        </xsl:choose>
      </td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
